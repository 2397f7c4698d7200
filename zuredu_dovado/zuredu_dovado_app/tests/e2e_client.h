#pragma once

// A messenger client for the end-to-end tests: one framed-protocol connection to the running server program, with
// the handshake and login a real client makes, requests answered by id and the events the server pushed. Like a
// real client it pings a server it has had nothing to say to for a while, so that a test that waits long on
// something else (a slow peer on a busy machine) keeps its connections; the tests never see those pings' answers.

#include "framed_test_client.h"

#include "client_type.h"
#include "login_response.h"
#include "network_message.h"
#include "request.h"
#include "response.h"

#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class E2eClient
{
public:
    // The protocol version the server speaks.
    static constexpr qint32 ProtocolVersion = 21;
    // How long a test waits for an answer or an event before it gives up, on a quick machine; waitFor stretches
    // every ceiling by the test time factor.
    static constexpr int WaitMsec = 20000;

    // From the source address when given: a peer of an address of the loopback network of its own.
    explicit E2eClient(quint16 port, const QHostAddress &source = QHostAddress());
    ~E2eClient();
    E2eClient(const E2eClient &) = delete;
    E2eClient &operator=(const E2eClient &) = delete;

    bool waitForEncrypted() { return m_socket.waitForEncrypted(); }
    bool waitForDisconnected() { return m_socket.waitForDisconnected(); }
    bool isConnected() const { return m_socket.isConnected(); }
    const QHostAddress &source() const { return m_source; }

    // Handshake with the version; true when the server answered without an error.
    bool handshake(qint32 protocolVersion = ProtocolVersion);
    // Login as a desktop client unless told otherwise; the answer, or a null one when none came. On success the
    // client remembers the user and session ids.
    client_server_protocol::LoginResponse login(const QString &userName, const QString &password,
                                                ClientType clientType = ClientType::Windows,
                                                const QString &clientDeviceToken = QString());

    qint64 userId() const { return m_userId; }
    const QByteArray &userSessionId() const { return m_userSessionId; }

    // A fresh request id of this client.
    quint32 nextRequestId() { return ++m_lastRequestId; }

    // Stops or resumes reading what the server sends, as a client that no longer reads its socket.
    void setReading(bool reading) { m_socket.setReading(reading); }
    // Takes at most that many bytes a turn of the thread's event loop while reading (FramedTestClient).
    void setReadPerTurn(qint64 bytes) { m_socket.setReadPerTurn(bytes); }

    void send(const client_server_protocol::NetworkMessage &message)
    {
        m_socket.send(message);
        m_sinceSent.start();
    }
    // Bytes as they are, in one write (damaged frames, several frames at once).
    void sendRaw(const QByteArray &bytes)
    {
        m_socket.sendRaw(bytes);
        m_sinceSent.start();
    }

    // Written and not yet taken by the system.
    qint64 bytesToWrite() const { return m_socket.bytesToWrite(); }

    // Sends the request and waits for the response of the type carrying the request's id; null when none came
    // in time or the connection closed first.
    template <class ResponseType>
    std::shared_ptr<ResponseType> call(const client_server_protocol::Request &request)
    {
        send(request);
        return waitForResponse<ResponseType>(request.requestId());
    }

    // Waits for the response of the type carrying the request id, sent before; null when none came in time or the
    // connection closed first.
    template <class ResponseType>
    std::shared_ptr<ResponseType> waitForResponse(quint32 requestId)
    {
        std::shared_ptr<ResponseType> found;
        waitFor([&] {
            for (const auto &message : messages()) {
                auto typed = std::dynamic_pointer_cast<ResponseType>(message);
                if (typed && typed->requestId() == requestId) {
                    found = typed;
                    return true;
                }
            }
            return !isConnected();
        });
        return found;
    }

    // The first message of the type received since the client started that the predicate accepts, waiting for
    // it; null when none came in time or the connection closed first.
    template <class MessageType>
    std::shared_ptr<MessageType> waitForEvent(const std::function<bool(const MessageType &)> &accepts = {})
    {
        std::shared_ptr<MessageType> found;
        waitFor([&] {
            found = firstReceived<MessageType>(accepts);
            return found != nullptr || !isConnected();
        });
        return found;
    }

    // The messages of the type received so far that the predicate accepts, without waiting.
    template <class MessageType>
    QList<std::shared_ptr<MessageType>> received(const std::function<bool(const MessageType &)> &accepts = {})
    {
        QList<std::shared_ptr<MessageType>> found;
        for (const auto &message : messages()) {
            auto typed = std::dynamic_pointer_cast<MessageType>(message);
            if (typed && (!accepts || accepts(*typed)))
                found.append(typed);
        }
        return found;
    }

    // A round trip behind everything the server queued for this connection so far: what the server sent
    // this client before the call has arrived when it returns true.
    bool roundTrip();

    // The explanations of the server error events received so far.
    QStringList serverErrors();

    // Sends the request and waits for its refusal: the error text of its answer, or of the server error event that
    // stands for an answer where the request has no error form; "no answer" when none came before the ceiling or
    // the server closed the connection.
    QString refusalOf(const client_server_protocol::Request &request, int ceilingMsec = WaitMsec);

    // The last messages received, one a line, for failure messages.
    std::string describeReceived(qsizetype count = 10);

    // The payloads received so far, decoded or not: a reader of many large events counts them by size, without the
    // cost of decoding them.
    const QList<QByteArray> &payloads() const { return m_socket.payloads(); }
    // Lets go of every message and payload received so far, without decoding those not yet decoded.
    void forgetReceived()
    {
        m_messages.clear();
        m_socket.clearPayloads();
        m_decodedPayloads = 0;
    }

    // Every message decoded so far, in the order of arrival.
    const QList<std::shared_ptr<client_server_protocol::NetworkMessage>> &messages();

    // Runs the event loop until the condition holds or the ceiling, stretched by the test time factor, passes. The
    // clients that have been silent for a while ping the server meanwhile.
    static bool waitFor(const std::function<bool()> &condition, int ceilingMsec = WaitMsec);

private:
    // A real client pings well within the server's ping time-out of 45 s.
    static constexpr qint64 KeepAliveMsec = 10000;

    // Pings the server when this client, past its handshake, has sent nothing for a while.
    void keepAlive();

    template <class MessageType>
    std::shared_ptr<MessageType> firstReceived(const std::function<bool(const MessageType &)> &accepts)
    {
        for (const auto &message : messages()) {
            auto typed = std::dynamic_pointer_cast<MessageType>(message);
            if (typed && (!accepts || accepts(*typed)))
                return typed;
        }
        return nullptr;
    }

    QHostAddress m_source;
    FramedTestClient m_socket;
    QList<std::shared_ptr<client_server_protocol::NetworkMessage>> m_messages;
    qsizetype m_decodedPayloads = 0;
    quint32 m_lastRequestId = 0;
    qint64 m_userId = -1;
    QByteArray m_userSessionId;
    bool m_handshakeDone = false;
    QElapsedTimer m_sinceSent;
    QSet<quint32> m_keepAliveRequestIds;

    // The clients of the calling thread: a client is used only on the thread that made it (a pinger of its own
    // thread measures the server, not the test's readers).
    static thread_local QList<E2eClient *> s_clients;
};
