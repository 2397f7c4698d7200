#include "network_message_processor_impl.h"

#include "permission_checker.h"
#include "call/relayed_message_handlers.h"
#include "request_handler_factories.h"

#include "engine.h"
#include "network_message.h"
#include "network_message_statistician.h"
#include "request.h"
#include "request_handler.h"
#include "response.h"
#include "response_error.h"
#include "server_error_event.h"
#include "tcp_connection.h"
#include "user.h"
#include "user_engine.h"
#include "user_session.h"
#include "user_session_expirer.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QDebug>

using client_server_protocol::NetworkMessage;
using client_server_protocol::Request;
using client_server_protocol::Response;
using client_server_protocol::ResponseError;
using client_server_protocol::ServerErrorEvent;

namespace network_message_processor_impl {

NetworkMessageProcessorImpl::NetworkMessageProcessorImpl(ZureduDovado *server, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_networkMessageStatistician(new NetworkMessageStatistician(this))
{
    m_networkMessageStatistician->setObjectName(QStringLiteral("[TCP] NetworkMessageStatistician"));
}

void NetworkMessageProcessorImpl::onNetworkMessage(const NetworkMessage &networkMessage, TcpConnection *connection)
{
    m_networkMessageStatistician->onProcessingStarted();
    processNetworkMessage(networkMessage, connection);
    m_networkMessageStatistician->onProcessingFinished(networkMessage.type());
}

void NetworkMessageProcessorImpl::processNetworkMessage(const NetworkMessage &networkMessage,
                                                        TcpConnection *connection)
{
    const Request *request = networkMessage.isRequest() ? static_cast<const Request *>(&networkMessage) : nullptr;

    if (request) {
        if (RequestHandler *handler =
                network_message_processor_impl::createPreLoginRequestHandler(*request, m_server, connection->id())) {
            start(handler, connection);
            return;
        }
    }

    UserSession *session = m_server->userSessionPool()->findByUserSessionId(connection->userSessionId());
    if (!session) {
        connection->sendToClient(ServerErrorEvent(
            QStringLiteral("You need to login first to perform this action: ") + networkMessage.toString()));
        return;
    }
    session->userSessionExpirer()->prolong();

    const Permission permission = checkPermission(networkMessage, session->userId());
    if (!permission.isGranted()) {
        if (request) {
            const QSharedPointer<Response> errorResponse =
                Response::createErrorResponse(*request, ResponseError(permission.toString()));
            if (errorResponse) {
                connection->sendToClient(*errorResponse);
                return;
            }
        }
        connection->sendToClient(ServerErrorEvent(permission.toString()));
        return;
    }

    if (request) {
        if (RequestHandler *handler = createRequestHandler(*request, session->userId(), session->userSessionId(),
                                                           m_server, connection->id())) {
            start(handler, connection);
            return;
        }
    }

    // Broadcasts and commands that are passed on to other clients rather than answered.
    if (!request && relayNetworkMessage(networkMessage, m_server, session, connection))
        return;

    connection->sendToClient(
        ServerErrorEvent(QStringLiteral("Unhandled case: ") + QString::number(networkMessage.type().toInt())));
}

void NetworkMessageProcessorImpl::start(RequestHandler *handler, TcpConnection *connection)
{
    connect(handler, &RequestHandler::responseCreated, connection, &TcpConnection::sendToClientWithDeletion);
    handler->startAndDeleteLater();
}

Permission NetworkMessageProcessorImpl::checkPermission(const NetworkMessage &networkMessage, qint64 userId) const
{
    const Permission permission = PermissionChecker(userId, m_server->engine()).checkPermission(networkMessage);
    if (!permission.isGranted()) {
        const QString userName = m_server->engine()->userEngine()->userByUserId(userId).userName();
        qWarning().noquote() << QStringLiteral("Permission denied, operation '%1', user '%2', denial reason: '%3'")
                                    .arg(networkMessage.type().name(), userName,
                                         permission.explanation().isEmpty() ? QStringLiteral("Not specified")
                                                                            : permission.explanation());
    }
    return permission;
}

RequestHandler *NetworkMessageProcessorImpl::createPreLoginRequestHandler(const Request &request) const
{
    return network_message_processor_impl::createPreLoginRequestHandler(request, m_server, QByteArray());
}

RequestHandler *NetworkMessageProcessorImpl::createLoggedInRequestHandler(const Request &request, qint64 userId,
                                                                          const QByteArray &userSessionId) const
{
    return createRequestHandler(request, userId, userSessionId, m_server, QByteArray());
}

} // namespace network_message_processor_impl
