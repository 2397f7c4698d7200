#pragma once

#include "permission.h"
#include "request_dispatch.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

class RequestHandler;
class TcpConnection;
class ZureduDovado;

namespace client_server_protocol {
class NetworkMessage;
class Request;
} // namespace client_server_protocol

namespace network_message_processor_impl {
class NetworkMessageProcessorImpl;
}

// The entry of request handling: every message a client connection of the server decodes is handed here by its
// connection (the processor is the connection pool's message receiver from its construction), checked (login,
// permission) and handed to the handler of its type, relayed, or answered with an error. The web API takes its
// requests through the same dispatch. Main thread only.
class NetworkMessageProcessor : public QObject
{
    Q_OBJECT

public:
    NetworkMessageProcessor(ZureduDovado *server, QObject *parent);
    ~NetworkMessageProcessor() override;

    // The one way in for a client message of either transport (request_dispatch.h).
    RequestDispatch dispatch(const client_server_protocol::NetworkMessage &networkMessage,
                             const Requester &requester) const;
    // The road of a client message of either transport: the dispatch, the step after it (RequestBookkeeping), and
    // the transport's act on the decision (start the handler, answer the refusal), timed together.
    void process(const client_server_protocol::NetworkMessage &networkMessage, const Requester &requester,
                 const std::function<void(const RequestDispatch &dispatched)> &actOnDecision);
    // The step after the dispatch for the one web route that carries no message (the caller's status): the
    // session's activity, as for every message.
    void processWithoutMessage(const Requester &requester);
    Permission checkPermission(const client_server_protocol::NetworkMessage &networkMessage, qint64 userId) const;
    // Handlers neither connected nor started, with an empty connection id; null for a type without one.
    RequestHandler *createPreLoginRequestHandler(const client_server_protocol::Request &request) const;
    RequestHandler *createLoggedInRequestHandler(const client_server_protocol::Request &request, qint64 userId,
                                                 const QByteArray &userSessionId) const;
    ZureduDovado *server() const;

    // Whether a client may make the server crash on purpose (to test crash reports); off unless the command line
    // allows it.
    static void setCrashSimulationAllowed(bool isAllowed);

public slots:
    void onNetworkMessage(const client_server_protocol::NetworkMessage &networkMessage, TcpConnection *connection);

private:
    const std::unique_ptr<network_message_processor_impl::NetworkMessageProcessorImpl> m_impl;
};
