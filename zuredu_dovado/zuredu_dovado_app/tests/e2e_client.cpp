/*
 * Turns the payloads a framed TLS socket collects into typed messages and lets a test block on
 * them. Waiting, directly or through the header's call templates, ends in waitFor, which runs the
 * event loop and re-evaluates a condition that usually scans messages(). That scan decodes only
 * payloads that arrived since the last one. The same loop pings for every registered client of the
 * thread, so a handshake has to succeed before a connection is kept alive, and a login before
 * roundTrip has a user id to ask about.
 */
#include "e2e_client.h"

#include "handshake_request.h"
#include "handshake_response.h"
#include "login_request.h"
#include "presence_statuses_request.h"
#include "presence_statuses_response.h"
#include "server_error_event.h"
#include "tcp_ping_request.h"
#include "tcp_ping_response.h"
#include "test_timing.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>

#include <algorithm>

using namespace client_server_protocol;

thread_local QList<E2eClient *> E2eClient::s_clients;

E2eClient::E2eClient(quint16 port, const QHostAddress &source)
    : m_source(source)
    , m_socket(port, 0, 0, source)
{
    m_sinceSent.start();
    s_clients.append(this);
}

E2eClient::~E2eClient()
{
    // The list holds raw pointers that waitFor dereferences, so a client has to leave it on the
    // thread that created it, the list being thread-local.
    s_clients.removeOne(this);
}

bool E2eClient::handshake(qint32 protocolVersion)
{
    // The types of a current desktop client, compressed messages among them.
    const auto response = call<HandshakeResponse>(
        HandshakeRequest(nextRequestId(), protocolVersion, HostPort(), NetworkMessageType::allTypes().values()));
    // A missing or refused answer leaves this false, and keepAlive then stays silent on the
    // connection.
    m_handshakeDone = response && response->error().errorCode() == 0;
    return m_handshakeDone;
}

LoginResponse E2eClient::login(const QString &userName, const QString &password, ClientType clientType,
                               const QString &clientDeviceToken)
{
    const auto response =
        call<LoginResponse>(LoginRequest(nextRequestId(), userName, password, clientType, clientDeviceToken, true));
    if (!response)
        return LoginResponse();
    // Any other status leaves the ids as they were, -1 for the user before a first login.
    if (response->status() == LoginResponseStatus::Success) {
        m_userId = response->userId();
        m_userSessionId = response->userSessionId();
    }
    return *response;
}

bool E2eClient::roundTrip()
{
    // The presence lookup is cheap, answered at once and open to every logged-in user.
    return call<PresenceStatusesResponse>(PresenceStatusesRequest(nextRequestId(), FlatSet<qint64>{m_userId}))
        != nullptr;
}

QStringList E2eClient::serverErrors()
{
    QStringList explanations;
    for (const auto &event : received<ServerErrorEvent>())
        explanations.append(event->explanation());
    return explanations;
}

QString E2eClient::refusalOf(const Request &request, int ceilingMsec)
{
    // Counted before sending, so that an error event left from an earlier request is not taken for
    // this one's answer.
    const qsizetype errorsBefore = serverErrors().size();
    send(request);
    QString text = QStringLiteral("no answer");
    waitFor(
        [&] {
            for (const auto &response : received<Response>()) {
                if (response->requestId() == request.requestId()) {
                    // A successful answer has an empty error text, so callers compare with an
                    // empty string to check that a request was accepted.
                    text = response->error().errorText();
                    return true;
                }
            }
            const QStringList errors = serverErrors();
            if (errors.size() > errorsBefore) {
                text = errors.last();
                return true;
            }
            // A closed connection ends the wait early with the text still "no answer".
            return !isConnected();
        },
        ceilingMsec);
    return text;
}

std::string E2eClient::describeReceived(qsizetype count)
{
    QStringList lines;
    const auto &all = messages();
    // With 25 messages and a count of 10 this starts at index 15; with 3 messages the negative
    // start is raised to 0.
    for (qsizetype i = std::max<qsizetype>(0, all.size() - count); i < all.size(); ++i)
        lines.append(all.at(i)->toString().left(300));
    return QStringLiteral("received (last %1 of %2):\n").arg(lines.size()).arg(all.size()).toStdString()
        + lines.join(u'\n').toStdString();
}

const QList<std::shared_ptr<NetworkMessage>> &E2eClient::messages()
{
    const QList<QByteArray> &payloads = m_socket.payloads();
    for (; m_decodedPayloads < payloads.size(); ++m_decodedPayloads) {
        std::shared_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payloads.at(m_decodedPayloads)));
        if (!message)
            continue;
        const auto pong = std::dynamic_pointer_cast<TcpPingResponse>(message);
        // Only ids that keepAlive recorded are dropped, so the answer to a ping a test sent itself
        // stays visible.
        if (pong && m_keepAliveRequestIds.remove(pong->requestId()))
            continue;
        m_messages.append(message);
    }
    return m_messages;
}

void E2eClient::keepAlive()
{
    if (!m_handshakeDone || !isConnected() || m_sinceSent.elapsed() < KeepAliveMsec)
        return;
    const quint32 requestId = nextRequestId();
    m_keepAliveRequestIds.insert(requestId);
    send(TcpPingRequest(requestId, QDateTime::currentMSecsSinceEpoch(), 0));
}

bool E2eClient::waitFor(const std::function<bool()> &condition, int ceilingMsec)
{
    const QDeadlineTimer deadline(waitCeilingMs(ceilingMsec));
    for (;;) {
        if (condition())
            return true;
        // Tested after the condition, so something that came true during the last pause still
        // counts.
        if (deadline.hasExpired())
            return false;
        for (E2eClient *client : std::as_const(s_clients))
            client->keepAlive();
        processEventsOrSleep(5);
    }
}
