#pragma once

#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

// A directory played by a test: it hands over the requests it reads on the connection it took last, or, with a
// responder, answers each request on its own connection as it arrives. It counts the connections it took and those
// open at once. The static functions build the directory's answers on the wire.
class ScriptedDirectory
{
public:
    struct Request
    {
        qint32 id = -1;
        int type = -1;
        QByteArray contents; // the whole envelope's contents
    };
    // The protocol operations a directory's tests meet, numbered as on the wire.
    enum Operation {
        BindRequest = 0,
        BindResponse = 1,
        UnbindRequest = 2,
        SearchRequest = 3,
        SearchResultEntry = 4,
        SearchResultDone = 5,
        DelRequest = 10,
        DelResponse = 11,
    };

    // The bytes to send back for a request (none: no answer).
    using Responder = std::function<QByteArray(const Request &request)>;

    ScriptedDirectory();
    ~ScriptedDirectory();

    quint16 port() const { return m_server.serverPort(); }
    // To the connection taken last.
    void send(const QByteArray &bytes) { m_socket->write(bytes); }
    void close() { m_socket->close(); }
    // Bytes written to the connection taken last that the system has not taken yet; -1 once it has closed.
    qint64 pendingBytes() const { return m_socket ? m_socket->bytesToWrite() : -1; }

    // From now on every request is answered by the responder instead of waiting for next.
    void setResponder(Responder responder) { m_responder = std::move(responder); }
    // The next request, waiting for it under the usual ceiling.
    Request next();
    bool hasUnreadBytes() const { return !m_buffers.value(m_socket).isEmpty(); }
    // Whether the client closed the connection taken last.
    bool isClosedByPeer() const { return m_isClosedByPeer; }
    // Connections taken so far, open now and open at once at the most (for the last, a connection stops being open
    // when its client closes it, whether or not this side has read the close yet).
    int acceptedCount() const { return m_accepted; }
    int openCount() const { return m_open; }
    int mostOpenAtOnce() const { return m_mostOpen; }
    // Requests answered by the responder so far.
    int answeredCount() const { return m_answered; }

    // A result-carrying response of the type with the result code and, when given, the controls.
    static QByteArray response(int type, qint32 id, int code, const QByteArray &controls = QByteArray());
    // A search result entry of the DN without attributes; with a login attribute, one holding the value.
    static QByteArray entry(qint32 id, const QString &dn, const QByteArray &attribute = QByteArray(),
                            const QByteArray &value = QByteArray());
    // The controls of a search's last answer that carry the paging cookie.
    static QByteArray pagedCookie(const QByteArray &cookie);

private:
    // The next complete request in the connection's buffer; an invalid one (id -1) when none is complete.
    Request take(QTcpSocket *socket);
    void onReadyRead(QTcpSocket *socket);

    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr; // the connection taken last; null once it has closed
    QHash<QTcpSocket *, QByteArray> m_buffers;
    Responder m_responder;
    int m_answered = 0;
    bool m_isClosedByPeer = false;
    int m_accepted = 0;
    int m_open = 0;
    int m_mostOpen = 0;
};
