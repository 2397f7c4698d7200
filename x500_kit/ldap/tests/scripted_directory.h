#pragma once

#include <QByteArray>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

// A directory played by a test: it accepts one connection at a time and hands over the requests it reads, or, with
// a responder, answers each request itself as it arrives. The static functions build the directory's answers on
// the wire.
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

    quint16 port() const { return m_server.serverPort(); }
    void send(const QByteArray &bytes) { m_socket->write(bytes); }
    void close() { m_socket->close(); }

    // From now on every request is answered by the responder instead of waiting for next.
    void setResponder(Responder responder) { m_responder = std::move(responder); }
    // The next request, waiting for it under the usual ceiling.
    Request next();
    bool hasUnreadBytes() const { return !m_buffer.isEmpty(); }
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
    // The next complete request in the buffer; an invalid one (id -1) when none is complete.
    Request take();
    void onReadyRead();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_buffer;
    Responder m_responder;
    int m_answered = 0;
};
