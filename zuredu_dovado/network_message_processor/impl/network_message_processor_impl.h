#pragma once

#include "permission.h"
#include "request_dispatch.h"

#include <QByteArray>
#include <QObject>

class NetworkMessageStatistician;
class RequestHandler;
class TcpConnection;
class ZureduDovado;

namespace client_server_protocol {
class NetworkMessage;
class Request;
} // namespace client_server_protocol

namespace network_message_processor_impl {

struct RequestRegistration;
struct RuleVerdict;

class NetworkMessageProcessorImpl : public QObject
{
    Q_OBJECT

public:
    NetworkMessageProcessorImpl(ZureduDovado *server, QObject *parent);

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
    // The rule of the row (null for a type without one) for the user; logs a warning for a denial.
    RuleVerdict judge(const RequestRegistration *row, const client_server_protocol::NetworkMessage &networkMessage,
                      qint64 userId) const;
    void processNetworkMessage(const client_server_protocol::NetworkMessage &networkMessage, TcpConnection *connection);
    static void start(RequestHandler *handler, TcpConnection *connection);

    ZureduDovado *m_server;
    NetworkMessageStatistician *m_networkMessageStatistician;
};

} // namespace network_message_processor_impl
