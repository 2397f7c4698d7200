#pragma once

#include "permission.h"
#include "request_dispatch.h"

#include <QByteArray>

class QObject;

class NetworkMessageStatistician;
class RequestHandler;
class TcpConnection;
class ZureduDovado;

namespace client_server_protocol {
class NetworkMessage;
class Request;
} // namespace client_server_protocol

namespace network_message_processor_impl {

// The processor's private half, a plain class owned by the public QObject (as Qt's own classes keep theirs): it
// needs no signals, slots or parent of its own, and its statistician lives as a child of the public object.
class NetworkMessageProcessorImpl
{
public:
    // owner: the public processor, the statistician's parent.
    NetworkMessageProcessorImpl(ZureduDovado *server, QObject *owner);

    ZureduDovado *server() const { return m_server; }

    void onNetworkMessage(const client_server_protocol::NetworkMessage &networkMessage, TcpConnection *connection);
    RequestDispatch dispatch(const client_server_protocol::NetworkMessage &networkMessage,
                             const Requester &requester) const;
    // Logs a warning for a denial.
    Permission checkPermission(const client_server_protocol::NetworkMessage &networkMessage, qint64 userId) const;
    RequestHandler *createPreLoginRequestHandler(const client_server_protocol::Request &request) const;
    RequestHandler *createLoggedInRequestHandler(const client_server_protocol::Request &request, qint64 userId,
                                                 const QByteArray &userSessionId) const;

private:
    void processNetworkMessage(const client_server_protocol::NetworkMessage &networkMessage,
                               TcpConnection *connection);
    static void start(RequestHandler *handler, TcpConnection *connection);

    ZureduDovado *m_server;
    NetworkMessageStatistician *m_networkMessageStatistician;
};

} // namespace network_message_processor_impl
