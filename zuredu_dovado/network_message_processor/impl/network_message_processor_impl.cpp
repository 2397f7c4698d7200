/*
 * Takes each incoming message through a decision and then an act on it. dispatch() decides without
 * sending anything: it finds the row of the message's type, applies the login check, list cap and
 * permission rule, and returns the outcome, with a handler that is created but not started.
 * process() wraps this decision in bookkeeping and hands it to a callback, which for a connection
 * is actOnConnection(): it starts the handler, relays the message or sends an error. Permission
 * checks and handler creation can also be called alone, outside this path.
 */
#include "network_message_processor_impl.h"

#include "diagnostics/crash_report_handlers.h"
#include "permission_checker.h"
#include "request_handler_factories.h"
#include "request_registry.h"

#include "engine.h"
#include "network_message.h"
#include "request.h"
#include "request_bookkeeping.h"
#include "request_handler.h"
#include "response.h"
#include "response_error.h"
#include "server_error_event.h"
#include "tcp_connection.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QDebug>
#include <QObject>

using client_server_protocol::NetworkMessage;
using client_server_protocol::Request;
using client_server_protocol::Response;
using client_server_protocol::ResponseError;
using client_server_protocol::ServerErrorEvent;

namespace network_message_processor_impl {

NetworkMessageProcessorImpl::NetworkMessageProcessorImpl(ZureduDovado *server, QObject *owner)
    : m_server(server)
    , m_bookkeeping(new RequestBookkeeping(server, owner))
{
}

void NetworkMessageProcessorImpl::onNetworkMessage(const NetworkMessage &networkMessage, TcpConnection *connection)
{
    // A connection of a session that is ending is served as one whose session is gone: only what needs no login.
    UserSession *session = m_server->userSessionPool()->findServingByUserSessionId(connection->userSessionId());
    // A user id of -1 is what dispatch() reads as not logged in. The connection id is filled in
    // either way, so handlers served before login get it too.
    const Requester requester = session ? Requester{session->userId(), session->userSessionId(), connection->id()}
                                        : Requester{-1, {}, connection->id()};
    // The captures by reference hold because process() calls back before it returns.
    process(networkMessage, requester, [&](const RequestDispatch &dispatched) {
        actOnConnection(networkMessage, dispatched, session, connection);
    });
}

void NetworkMessageProcessorImpl::process(const NetworkMessage &networkMessage, const Requester &requester,
                                          const std::function<void(const RequestDispatch &)> &actOnDecision)
{
    m_bookkeeping->onProcessingStarted();
    const RequestDispatch dispatched = dispatch(networkMessage, requester);
    // Comes before the act, so a handler in the decision has not been started yet when the
    // bookkeeping sees it.
    m_bookkeeping->afterDispatch(networkMessage, requester, dispatched);
    actOnDecision(dispatched);
    m_bookkeeping->onProcessingFinished(networkMessage.type());
}

void NetworkMessageProcessorImpl::processWithoutMessage(const Requester &requester)
{
    // Only the activity is renewed: nothing is dispatched, and the start and finish calls of
    // process() are not made.
    m_bookkeeping->renewActivity(requester);
}

void NetworkMessageProcessorImpl::actOnConnection(const NetworkMessage &networkMessage,
                                                  const RequestDispatch &dispatched, UserSession *session,
                                                  TcpConnection *connection)
{
    // Handler and login outcomes are finished inside the switch. Relay and Refused go on to their
    // own blocks below, and NoHandler ends at the last error.
    switch (dispatched.outcome) {
    case RequestDispatch::PreLoginHandler:
    case RequestDispatch::Handler:
        start(dispatched.handler, connection);
        return;
    case RequestDispatch::LoginRequired:
        connection->sendToClient(ServerErrorEvent(loginRequiredText(networkMessage.toString())));
        return;
    case RequestDispatch::Relay:
    case RequestDispatch::Refused:
        // Runs before the relay or the refusal goes out. The session is not null here: without one
        // the requester's id is -1, and dispatch() stops at PreLoginHandler or LoginRequired.
        if (dispatched.whateverTheVerdict)
            dispatched.whateverTheVerdict(networkMessage, m_server, session, connection);
        break;
    case RequestDispatch::NoHandler:
        break;
    }
    if (dispatched.outcome == RequestDispatch::Relay) {
        // Broadcasts and commands that are passed on to other clients rather than answered; one limited to what
        // its sender may see reaches nobody.
        if (!dispatched.isAnswerLimited)
            dispatched.relay(networkMessage, m_server, session, connection);
        return;
    }
    if (dispatched.outcome == RequestDispatch::Refused) {
        // A refused request gets a response of its own kind where one can be built. A null
        // response, or a message that is no request, falls back to the general error event.
        if (networkMessage.isRequest()) {
            const QSharedPointer<Response> errorResponse =
                dispatched.errorResponse(static_cast<const Request &>(networkMessage));
            if (errorResponse) {
                connection->sendToClient(*errorResponse);
                return;
            }
        }
        connection->sendToClient(ServerErrorEvent(dispatched.refusalText()));
        return;
    }

    // Left for NoHandler: the message was permitted, but there is neither a handler nor a relay
    // for it.
    connection->sendToClient(
        ServerErrorEvent(QStringLiteral("Unhandled case: ") + QString::number(networkMessage.type().toInt())));
}

RequestDispatch NetworkMessageProcessorImpl::dispatch(const NetworkMessage &networkMessage,
                                                      const Requester &requester) const
{
    // The one look-up of the message's row: it says whether the type is served before login, who may send it and
    // what answers it.
    const RequestRegistration *row = findRequestRegistration(networkMessage.type());
    const Request *request = networkMessage.isRequest() ? static_cast<const Request *>(&networkMessage) : nullptr;
    RequestDispatch dispatched;
    // Tested before the login check, and taken by logged-in requesters too: the handler gets user
    // id -1 and an empty session id whoever asks.
    if (request && row && row->login == RequestLogin::BeforeLogin) {
        dispatched.outcome = RequestDispatch::PreLoginHandler;
        dispatched.handler = createRowHandler(*row, *request, -1, QByteArray(), m_server, requester.connectionId);
        return dispatched;
    }
    // Stands before the cap and the rule, so neither does any work for a sender without a login.
    if (requester.userId == -1) {
        dispatched.outcome = RequestDispatch::LoginRequired;
        return dispatched;
    }

    // A list longer than its cap is cut, or the request refused, before the rule sees it: nothing after this
    // point does work that grows past the cap.
    CappedRequest capped;
    if (request && row && row->capList)
        capped = row->capList(*request);
    // From here on request may point into capped, which must therefore stay in scope until the
    // rule and createRowHandler() have used it.
    if (capped.answeredPart)
        request = capped.answeredPart.get();
    // The rule judges the cut request, the same one the handler is given, so what is permitted is
    // also what is carried out.
    const NetworkMessage &judged = request ? *request : networkMessage;
    const RuleVerdict verdict = capped.refusal.isEmpty()
        ? judge(row, judged, requester)
        : RuleVerdict::refusedWith(Permission::denied(capped.refusal), capped.refusal);
    // Set ahead of the refusal's return, since actOnConnection() runs it for refused messages as
    // well.
    if (row)
        dispatched.whateverTheVerdict = row->whateverTheVerdict;
    if (!verdict.isGranted()) {
        dispatched.outcome = RequestDispatch::Refused;
        dispatched.permission = verdict.permission;
        dispatched.wording = verdict.wording;
        dispatched.errorAnswer = row ? row->errorAnswer : nullptr;
        return dispatched;
    }
    // The row is used without a null check from here on. That relies on PermissionChecker::judge()
    // sending a null row to refuseUnexpectedMessage() instead of a rule.
    dispatched.isAnswerLimited = verdict.isAnswerLimited;
    if (request) {
        dispatched.handler = createRowHandler(*row, *request, requester.userId, requester.userSessionId, m_server,
                                              requester.connectionId);
    }
    dispatched.relay = row->relay;
    // The handler goes first: the relay of a row counts only when no handler was created.
    if (dispatched.handler) {
        dispatched.outcome = RequestDispatch::Handler;
    } else if (dispatched.relay) {
        dispatched.outcome = RequestDispatch::Relay;
    } else {
        dispatched.outcome = RequestDispatch::NoHandler;
    }
    return dispatched;
}

void NetworkMessageProcessorImpl::start(RequestHandler *handler, TcpConnection *connection)
{
    // Both connections are made before start(), so an answer given during start() is not lost.
    // With the connection as receiver and context, Qt drops them when it is destroyed, and the
    // lambda never meets a dangling pointer.
    QObject::connect(handler, &RequestHandler::responseCreated, connection, &TcpConnection::sendToClientWithDeletion);
    QObject::connect(handler, &RequestHandler::failedWithoutResponse, connection,
            [connection](const QString &errorText) { connection->sendToClient(ServerErrorEvent(errorText)); });
    handler->start();
}

Permission NetworkMessageProcessorImpl::checkPermission(const NetworkMessage &networkMessage, qint64 userId) const
{
    // Applies the rule alone, with no login check, no list cap and an empty session id, so the
    // result can differ from what dispatch() decides for the same message.
    return judge(findRequestRegistration(networkMessage.type()), networkMessage, Requester{userId, {}, {}}).permission;
}

RuleVerdict NetworkMessageProcessorImpl::judge(const RequestRegistration *row, const NetworkMessage &networkMessage,
                                               const Requester &requester) const
{
    return PermissionChecker(requester.userId, requester.userSessionId, m_server).judge(row, networkMessage);
}

RequestHandler *NetworkMessageProcessorImpl::createPreLoginRequestHandler(const Request &request) const
{
    // The namespace is spelled out because this method has the same name and would hide the free
    // function.
    return network_message_processor_impl::createPreLoginRequestHandler(request, m_server, QByteArray());
}

RequestHandler *NetworkMessageProcessorImpl::createLoggedInRequestHandler(const Request &request, qint64 userId,
                                                                          const QByteArray &userSessionId) const
{
    // Creates the handler without asking for permission; that is left to the caller. The last
    // argument, the connection id, is empty because no connection is involved.
    return createRequestHandler(request, userId, userSessionId, m_server, QByteArray());
}

} // namespace network_message_processor_impl
