#pragma once

#include "permission.h"
#include "request_dispatch.h"

#include <QByteArray>

class QObject;

#include <functional>

class RequestBookkeeping;
class RequestHandler;
class UserSession;
class TcpConnection;
class ZureduDovado;

namespace client_server_protocol {
class NetworkMessage;
class Request;
} // namespace client_server_protocol

namespace network_message_processor_impl {

struct RequestRegistration;
struct RuleVerdict;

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
    void process(const client_server_protocol::NetworkMessage &networkMessage, const Requester &requester,
                 const std::function<void(const RequestDispatch &dispatched)> &actOnDecision);
    void processWithoutMessage(const Requester &requester);
    Permission checkPermission(const client_server_protocol::NetworkMessage &networkMessage, qint64 userId) const;
    RequestHandler *createPreLoginRequestHandler(const client_server_protocol::Request &request) const;
    RequestHandler *createLoggedInRequestHandler(const client_server_protocol::Request &request, qint64 userId,
                                                 const QByteArray &userSessionId) const;

private:
    // The framed transport's act on the dispatch's decision.
    void actOnConnection(const client_server_protocol::NetworkMessage &networkMessage,
                         const RequestDispatch &dispatched, UserSession *session, TcpConnection *connection);
    // The rule of the row (null for a type without one) for the user.
    RuleVerdict judge(const RequestRegistration *row, const client_server_protocol::NetworkMessage &networkMessage,
                      const Requester &requester) const;
    static void start(RequestHandler *handler, TcpConnection *connection);

    ZureduDovado *m_server;
    RequestBookkeeping *m_bookkeeping;
};

} // namespace network_message_processor_impl
