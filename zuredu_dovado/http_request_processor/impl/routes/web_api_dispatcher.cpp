#include "routes/web_api_dispatcher.h"

#include "authentication/user_authenticator.h"
#include "handlers/json_request_handler.h"
#include "processor/web_request_entry.h"
#include "request_context/request_origin.h"

#include "engine.h"
#include "http_request.h"
#include "http_request_context.h"
#include "http_response.h"
#include "peer_log_limiter.h"
#include "request_turns.h"
#include "server_property_engine.h"
#include "web_client_options.h"
#include "zuredu_dovado.h"

#include <QDebug>
#include <QHostAddress>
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
    // A request whose head was checked is answered on what the check found: its route, the web API's switch and
    // its caller, each read once.
    const HeadFinding headFinding = m_headFindings.take(request);
    const bool isWebApiEnabled = headFinding.route ? headFinding.isWebApiEnabled : this->isWebApiEnabled();
    const WebApiRequestHandlerMapping *route = headFinding.route ? headFinding.route : m_routes.find(request);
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
    if (const std::optional<JsonResponse> refusal = refusalOfForeignForm(*route, request)) {
        refusal->writeTo(context->response());
        return;
    }

    // Until it starts, the handler belongs to the dispatcher, so that one still waiting for its caller's
    // credentials to be checked goes with the server.
    JsonRequestHandler *handler = route->createHandler().release();
    handler->setParent(this);
    if (!route->requiresAuthentication()) {
        handler->setParent(nullptr);
        handler->setRequestContext(RequesterCredential(), m_authenticator, context);
        runInTurn(handler, addressOwner(request));
        return;
    }
    if (headCallerStands(headFinding)) {
        runAuthenticated(handler, headFinding.caller, context);
        return;
    }
    const QPointer<HttpRequestContext> guardedContext = context;
    m_authenticator->authenticate(request, handler,
                                  [this, handler, guardedContext](const UserAuthenticationResult &result) {
                                      if (!guardedContext) {
                                          handler->deleteLater();
                                          return;
                                      }
                                      if (!result.isSuccess()) {
                                          result.sendError(guardedContext->response());
                                          handler->deleteLater();
                                          return;
                                      }
                                      runAuthenticated(handler, result, guardedContext);
                                  });
}

std::optional<JsonResponse> WebApiDispatcher::refusalOfForeignForm(const WebApiRequestHandlerMapping &route,
                                                                  const HttpRequest *request)
{
    // A page of any site can make a browser send a form, whose body is never typed as JSON; only a page's script
    // can, and a browser lets it do so towards another site only after asking this server, which allows nothing
    // of the kind. Uploads carry forms of their own.
    if (route.body() != WebApiBody::Upload && WebApiRouteTable::carriesBody(request)) {
        const QString type = request->headers().contentType().section(QLatin1Char(';'), 0, 0).trimmed();
        if (type.compare(QLatin1String("application/json"), Qt::CaseInsensitive) != 0)
            return JsonResponse(415, QStringLiteral("The request body must be JSON sent as application/json"));
    }
    // The login needs no cookie, but sets one: a page of another site may not log the browser into an account of
    // its choosing. A client that is no browser names no page.
    if (!route.requiresAuthentication()) {
        const HttpHeaders headers = request->headers();
        const bool namesPage = !headers.header(QStringLiteral("Origin")).isEmpty()
                               || !headers.header(QStringLiteral("Referer")).isEmpty();
        if (namesPage && !comesFromOwnPage(request)) {
            // The Host it was compared with is named too: behind a reverse proxy that does not pass the browser's
            // Host on, the two differ for every login, and this line is where the administrator learns why.
            QTcpSocket *socket = request->tcpSocket();
            if (PeerLogLimiter::instance().admit(socket ? socket->peerAddress().toString() : QString(),
                                                 "foreign login")) {
                qWarning() << "A login from a page of another site is refused; Origin:"
                           << headers.header(QStringLiteral("Origin")).left(200)
                           << "Referer:" << headers.header(QStringLiteral("Referer")).left(200)
                           << "compared with Host:" << headers.header(QStringLiteral("Host")).left(200)
                           << "over" << (arrivedEncrypted(request) ? "https" : "http");
            }
            return JsonResponse(403, QStringLiteral("A login must come from this server's own pages"));
        }
    }
    return std::nullopt;
}

void WebApiDispatcher::runAuthenticated(JsonRequestHandler *handler, const UserAuthenticationResult &caller,
                                        HttpRequestContext *context) const
{
    handler->setParent(nullptr);
    handler->setRequestContext(caller.credential(), m_authenticator, context);
    runInTurn(handler, RequestTurns::userOwner(caller.user().userId()));
}

void WebApiDispatcher::runInTurn(JsonRequestHandler *handler, const QByteArray &owner)
{
    // The main thread takes the web requests in turn by user together with his framed messages, so that one
    // user's many posts never stand before another user's next request. A request whose client went away while
    // it waited is not run; one whose caller no longer stands is refused by its run.
    RequestTurns::instance()->enlist(owner, handler, [handler] {
        if (!handler->request()) {
            handler->deleteLater();
            return;
        }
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
    const bool isWebApiEnabled = this->isWebApiEnabled();
    const qint64 maxBodySize = WebApiRouteTable::maxBodySize(*route);
    // A route switched off is dropped by the dispatch; one without authentication has nothing to check here.
    if (!route->requiresAuthentication() || (!isWebApiEnabled && route->belongsToWebApi())) {
        keepHeadFinding(request, HeadFinding{route, isWebApiEnabled, {}});
        decide(HttpRequestHeadVerdict::accept(maxBodySize, addressOwner(request)));
        return;
    }
    const QPointer<HttpRequest> guardedRequest = request;
    m_authenticator->authenticate(
        request, request,
        [this, guardedRequest, route, decide, maxBodySize, isWebApiEnabled](const UserAuthenticationResult &result) {
            if (result.isSuccess()) {
                if (guardedRequest)
                    keepHeadFinding(guardedRequest, HeadFinding{route, isWebApiEnabled, result});
                decide(HttpRequestHeadVerdict::accept(maxBodySize, RequestTurns::userOwner(result.user().userId())));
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

QByteArray WebApiDispatcher::addressOwner(const HttpRequest *request)
{
    const QTcpSocket *socket = request ? request->tcpSocket() : nullptr;
    return RequestTurns::addressOwner(socket ? socket->peerAddress() : QHostAddress());
}

void WebApiDispatcher::keepHeadFinding(HttpRequest *request, const HeadFinding &finding)
{
    if (!m_headFindings.contains(request)) {
        connect(request, &QObject::destroyed, this,
                [this, request] { m_headFindings.remove(static_cast<const HttpRequest *>(request)); });
    }
    m_headFindings.insert(request, finding);
}

bool WebApiDispatcher::isHeadChecked(const HttpRequest *request) const
{
    return m_headFindings.contains(request);
}

bool WebApiDispatcher::isWebApiEnabled() const
{
    return m_server->engine()->serverPropertyEngine()->webClientOptions().isWebApiEnabled();
}

bool WebApiDispatcher::headCallerStands(const HeadFinding &finding) const
{
    // The caller found on the head may have lost his standing while the body came (a password changed ends what the
    // old one opened: Basic credentials, a token, a session): he is then judged anew, on what he presented, and
    // refused.
    // A request whose head was not checked has no caller found: an empty finding stands for nobody.
    return finding.route && finding.caller.isSuccess() && !finding.caller.user().isNull()
        && finding.caller.credential().standsNow(m_server);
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
