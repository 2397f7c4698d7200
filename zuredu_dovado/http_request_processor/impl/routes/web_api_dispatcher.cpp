#include "routes/web_api_dispatcher.h"

#include "authentication/user_authenticator.h"
#include "handlers/json_request_handler.h"
#include "processor/web_request_entry.h"

#include "engine.h"
#include "http_request.h"
#include "http_request_context.h"
#include "http_response.h"
#include "server_property_engine.h"
#include "web_client_options.h"
#include "zuredu_dovado.h"

#include <QDebug>
#include <QPointer>
#include <QTcpSocket>

namespace http_request_processor_impl {

WebApiDispatcher::WebApiDispatcher(ZureduDovado *server, UserAuthenticator *authenticator, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_authenticator(authenticator)
{
}

void WebApiDispatcher::dispatch(HttpRequestContext *context)
{
    HttpRequest *request = context->request();
    context->response()->setContentType(QStringLiteral("application/json"));
    const bool isWebApiEnabled = m_server->engine()->serverPropertyEngine()->webClientOptions().isWebApiEnabled();

    const WebApiRequestHandlerMapping *route = m_routes.find(request);
    if (!route) {
        if (!isWebApiEnabled)
            abortRequest(context);
        else
            JsonResponse::badRequest(QStringLiteral("Wrong request path")).writeTo(context->response());
        return;
    }
    if (!isWebApiEnabled && route->belongsToWebApi()) {
        abortRequest(context);
        return;
    }

    // Until it starts, the handler belongs to the dispatcher, so that one still waiting for its caller's
    // credentials to be checked goes with the server.
    JsonRequestHandler *handler = route->createHandler().release();
    handler->setParent(this);
    if (!route->requiresAuthentication()) {
        handler->setParent(nullptr);
        handler->setRequestContext(-1, QByteArray(), context);
        handler->run();
        return;
    }
    const QPointer<HttpRequestContext> guardedContext = context;
    m_authenticator->authenticate(request, handler,
                                  [handler, guardedContext](const UserAuthenticationResult &result) {
                                      if (!guardedContext) {
                                          handler->deleteLater();
                                          return;
                                      }
                                      if (!result.isSuccess()) {
                                          result.sendError(guardedContext->response());
                                          handler->deleteLater();
                                          return;
                                      }
                                      handler->setParent(nullptr);
                                      handler->setRequestContext(result.user().userId(), result.userSessionId(),
                                                                 guardedContext);
                                      handler->run();
                                  });
}

void WebApiDispatcher::checkHead(HttpRequest *request, HttpServer::HeadVerdictCallback decide)
{
    const WebApiRequestHandlerMapping *route = m_routes.find(request);
    if (!route) {
        decide(HttpRequestHeadVerdict::refuse(HttpResponseStatusCode(404)));
        return;
    }
    const bool isWebApiEnabled = m_server->engine()->serverPropertyEngine()->webClientOptions().isWebApiEnabled();
    const qint64 maxBodySize = WebApiRouteTable::maxBodySize(*route);
    // A route switched off is dropped by the dispatch; one without authentication has nothing to check here.
    if (!route->requiresAuthentication() || (!isWebApiEnabled && route->belongsToWebApi())) {
        decide(HttpRequestHeadVerdict::accept(maxBodySize));
        return;
    }
    m_authenticator->authenticate(request, request, [decide, maxBodySize](const UserAuthenticationResult &result) {
        if (result.isSuccess()) {
            decide(HttpRequestHeadVerdict::accept(maxBodySize));
            return;
        }
        decide(HttpRequestHeadVerdict::refuse(
            UserAuthenticationResult::toHttpResponseStatusCode(result.errorCode()),
            [result](HttpResponse *response) {
                setCommonResponseHeaders(response);
                response->setContentType(QStringLiteral("application/json"));
                result.sendError(response);
            }));
    });
}

void WebApiDispatcher::abortRequest(HttpRequestContext *context)
{
    QTcpSocket *socket = context->request()->tcpSocket();
    if (!socket) {
        qCritical("HttpRequestContext socket is NULL");
        return;
    }
    socket->abort();
}

} // namespace http_request_processor_impl
