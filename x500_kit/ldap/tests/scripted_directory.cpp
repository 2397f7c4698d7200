/*
 * Plays the server side of LDAP for a test on a loopback port, driven by the event loop of the
 * test's own thread. Arriving bytes are gathered per connection, and take cuts whole messages out
 * of them, either for the responder as they come or for a test waiting in next. Both ways draw on
 * the same buffers, so a request reaches one or the other. The connection handlers keep the
 * counters and the pointer to the newest connection; the static builders encode answers with the
 * same ASN.1 list class that decodes the requests.
 */
#include "scripted_directory.h"

#include "impl/ldap_message.h"

#include "asn1_arg_list.h"
#include "slapd_server.h"
#include "test_timing.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>

using namespace ldap_impl;

namespace {

// Whether the system has seen the peer close the connection, whether or not this side has read that yet.
bool hasPeerClosed(QTcpSocket *socket)
{
    // The zero timeout makes this a look, not a wait. A socket already closed on this side has
    // descriptor -1, which poll skips, so the result is then false.
    pollfd descriptor{static_cast<int>(socket->socketDescriptor()), POLLRDHUP, 0};
    return ::poll(&descriptor, 1, 0) > 0 && (descriptor.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

} // namespace

ScriptedDirectory::ScriptedDirectory()
{
    // Port 0 lets the system pick a free port, which port() then reports.
    EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        // One newConnection signal can stand for several pending connections, so the queue is
        // drained.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            m_socket = socket;
            m_buffers.insert(socket, QByteArray());
            m_isClosedByPeer = false;
            ++m_accepted;
            // A connection its client has already closed is not open, though the close may not have been read
            // yet: a client that closes one connection and then opens another can have both reach this thread in
            // one turn of its loop, the new one first.
            const auto closed = std::count_if(m_buffers.keyBegin(), m_buffers.keyEnd(), [socket](QTcpSocket *other) {
                return other != socket && hasPeerClosed(other);
            });
            // For example, with one old connection closed but unread, m_open goes from 1 to 2,
            // closed is 1, and the peak stays at 1.
            m_mostOpen = std::max(m_mostOpen, ++m_open - static_cast<int>(closed));
            QObject::connect(socket, &QIODevice::readyRead, [this, socket] { onReadyRead(socket); });
            QObject::connect(socket, &QAbstractSocket::disconnected, [this, socket] {
                --m_open;
                m_buffers.remove(socket);
                // The end of an older connection must not touch the state of the newest one.
                if (socket == m_socket) {
                    m_isClosedByPeer = true;
                    m_socket = nullptr;
                }
                // The socket is still emitting this signal, so its deletion has to wait for the
                // event loop.
                socket->deleteLater();
            });
        }
    });
}

ScriptedDirectory::~ScriptedDirectory()
{
    // The connections go down with the server, after the members their handlers use.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
        socket->disconnect();
}

void ScriptedDirectory::onReadyRead(QTcpSocket *socket)
{
    // Without a responder the bytes stay here until next takes them. Setting one later does not
    // look at the buffers; what they hold is handled when more bytes arrive on that connection.
    m_buffers[socket] += socket->readAll();
    if (!m_responder)
        return;
    // One read may bring several requests or part of one; an incomplete rest stays buffered for
    // the next read.
    for (Request request = take(socket); request.id >= 0; request = take(socket)) {
        const QByteArray answer = m_responder(request);
        ++m_answered;
        if (!answer.isEmpty())
            socket->write(answer);
    }
}

ScriptedDirectory::Request ScriptedDirectory::take(QTcpSocket *socket)
{
    Request request;
    // A lookup with find adds no entry for a connection that is gone or for the null m_socket that
    // next may pass; both give the invalid request.
    const auto buffer = m_buffers.find(socket);
    if (buffer == m_buffers.end())
        return request;
    const LDAPPacket packet = LDAPPacket::takeFromBuffer(*buffer);
    Asn1ArgList envelope;
    Asn1Tag tag;
    if (!packet.isNull() && Asn1ArgList::fromByteArray(packet.contents(), &envelope)
        && envelope.readInteger(0, &request.id) && envelope.tag(1, &tag)) {
        // The operation's application tag is its type: a search request carries tag 3, which
        // equals SearchRequest.
        request.type = int(tag.number);
        request.contents = packet.contents();
    }
    return request;
}

ScriptedDirectory::Request ScriptedDirectory::next()
{
    Request request;
    // waitUntil stops calling at the first success, so the request taken there is not overwritten
    // by another. When the time runs out, the test fails and the returned id is -1.
    EXPECT_TRUE(waitUntil([&] { return (request = take(m_socket)).id >= 0; }));
    return request;
}

QByteArray ScriptedDirectory::response(int type, qint32 id, int code, const QByteArray &controls)
{
    Asn1ArgList op;
    op.appendEnumerated(code);
    // The matched DN and the diagnostic message follow the code in an LDAP result even when empty.
    op.appendOctetString(QByteArray());
    op.appendOctetString(QByteArray());
    Asn1ArgList envelope;
    envelope.appendInteger(id);
    envelope.appendElement(Asn1Tag(Asn1Tag::Application, 1, quint32(type)), op.toByteArray());
    if (!controls.isEmpty())
        envelope.appendElement(Asn1Tag(Asn1Tag::ContextSpecific, 1, 0), controls);
    Asn1ArgList packet;
    packet.appendSequence(envelope);
    return packet.toByteArray();
}

QByteArray ScriptedDirectory::entry(qint32 id, const QString &dn, const QByteArray &attribute, const QByteArray &value)
{
    // Without an attribute this list is still written, as an empty sequence.
    Asn1ArgList attributes;
    if (!attribute.isEmpty()) {
        Asn1ArgList values;
        values.appendOctetString(value);
        Asn1ArgList one;
        one.appendOctetString(attribute);
        one.appendSet(values);
        attributes.appendSequence(one);
    }
    Asn1ArgList op;
    op.appendOctetString(dn);
    op.appendSequence(attributes);
    Asn1ArgList envelope;
    envelope.appendInteger(id);
    envelope.appendElement(Asn1Tag(Asn1Tag::Application, 1, LDAPMessage::SearchResultEntry), op.toByteArray());
    Asn1ArgList packet;
    packet.appendSequence(envelope);
    return packet.toByteArray();
}

QByteArray ScriptedDirectory::pagedCookie(const QByteArray &cookie)
{
    Asn1ArgList paging;
    // In a paged-results answer this integer is the server's estimate of the total, and 0 means
    // that it is unknown.
    paging.appendInteger(0);
    paging.appendOctetString(cookie);
    Asn1ArgList value;
    value.appendSequence(paging);
    Asn1ArgList control;
    control.appendOctetString(QByteArray(LDAPPagedResults::Oid));
    control.appendOctetString(value.toByteArray());
    Asn1ArgList controls;
    controls.appendSequence(control);
    // The list has no tag of its own yet; response puts the context tag around it.
    return controls.toByteArray();
}
