/*
 * Forwards the calls made on the message processor to an implementation object that it owns, so
 * that users of the header need not see the implementation's types. Construction also registers
 * the processor with the server's connection pool, and from then on decoded messages arrive
 * through onNetworkMessage. No decision about a message is taken at this level.
 */
#include "network_message_processor.h"

#include "impl/network_message_processor_impl.h"
#include "impl/diagnostics/crash_report_handlers.h"
#include "tcp_connection_pool.h"
#include "zuredu_dovado.h"

#include <QPointer>

using client_server_protocol::NetworkMessage;
using client_server_protocol::Request;
using network_message_processor_impl::NetworkMessageProcessorImpl;

// The implementation is created in the initializer list, before the receiver is registered, so a
// message can't arrive while m_impl is still empty.
NetworkMessageProcessor::NetworkMessageProcessor(ZureduDovado *server, QObject *parent)
    : QObject(parent)
    , m_impl(std::make_unique<NetworkMessageProcessorImpl>(server, this))
{
    // Every message the server's connections decode comes here in one call, straight from the connection.
    server->tcpConnectionPool()->setMessageReceiver([processor = QPointer<NetworkMessageProcessor>(this)](
                                                        const NetworkMessage &message, TcpConnection *connection) {
        // The pool's callback may outlive this object. The QPointer turns null when the processor
        // is destroyed, and a message arriving after that is dropped without an answer.
        if (processor)
            processor->onNetworkMessage(message, connection);
    });
}

// Defined here and not in the header, because unique_ptr needs the complete implementation type to
// delete it and the header only declares that type.
NetworkMessageProcessor::~NetworkMessageProcessor() = default;

RequestDispatch NetworkMessageProcessor::dispatch(const NetworkMessage &networkMessage,
                                                  const Requester &requester) const
{
    return m_impl->dispatch(networkMessage, requester);
}

void NetworkMessageProcessor::process(const NetworkMessage &networkMessage, const Requester &requester,
                                      const std::function<void(const RequestDispatch &)> &actOnDecision)
{
    m_impl->process(networkMessage, requester, actOnDecision);
}

void NetworkMessageProcessor::processWithoutMessage(const Requester &requester)
{
    m_impl->processWithoutMessage(requester);
}

Permission NetworkMessageProcessor::checkPermission(const NetworkMessage &networkMessage, qint64 userId) const
{
    return m_impl->checkPermission(networkMessage, userId);
}

RequestHandler *NetworkMessageProcessor::createPreLoginRequestHandler(const Request &request) const
{
    return m_impl->createPreLoginRequestHandler(request);
}

// Takes the session id beside the user id, since one user may have several sessions open.
RequestHandler *NetworkMessageProcessor::createLoggedInRequestHandler(const Request &request, qint64 userId,
                                                                      const QByteArray &userSessionId) const
{
    return m_impl->createLoggedInRequestHandler(request, userId, userSessionId);
}

ZureduDovado *NetworkMessageProcessor::server() const
{
    return m_impl->server();
}

void NetworkMessageProcessor::onNetworkMessage(const NetworkMessage &networkMessage, TcpConnection *connection)
{
    m_impl->onNetworkMessage(networkMessage, connection);
}

void NetworkMessageProcessor::setCrashSimulationAllowed(bool isAllowed)
{
    // The switch is static, so it needs no processor instance and holds for the whole process, not
    // for one server.
    network_message_processor_impl::SimulateServerCrashRequestHandler::setCrashSimulationAllowed(isAllowed);
}
