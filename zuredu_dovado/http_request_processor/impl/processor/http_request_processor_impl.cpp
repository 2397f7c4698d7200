/*
 * Takes accepted sockets for HTTP and WebSocket and decides who answers each HTTP request. A
 * socket goes to the HTTP server, whose httpRequest signal brings the parsed request to
 * onHttpRequest(). There the entry checks come first, then the common headers, the preflight
 * answer, the web API and last the browser client's files; the first step that answers ends the
 * request. Basic logins are counted through an adapter around the server's own login throttle.
 */
#include "processor/http_request_processor_impl.h"

#include "authentication/user_authenticator.h"
#include "handlers/json_request_handler.h"
#include "processor/web_request_entry.h"
#include "request_context/tesmar_http_server.h"
#include "routes/web_api_dispatcher.h"
#include "routes/web_api_route_table.h"
#include "web_client/web_client_files.h"
#include "web_client/web_client_sources.h"
#include "web_socket/web_socket_server.h"

#include "authentication/basic_login_throttle.h"
#include "engine.h"
#include "http_request.h"
#include "http_request_context.h"
#include "http_response.h"
#include "login_throttle.h"
#include "server_property_engine.h"
#include "zuredu_dovado.h"

#include <QDebug>

namespace http_request_processor_impl {

namespace {

// Basic credentials count against the same lock-outs as framed logins.
class SharedLoginThrottle : public BasicLoginThrottle
{
public:
    // Holds only the server and asks it for its LoginThrottle on each call, so the counts live in
    // one place and this adapter has no state to keep in step.
    explicit SharedLoginThrottle(ZureduDovado *server) : m_server(server) {}

    Admission reserveCheck(const QString &userName, const QHostAddress &address) override
    {
        // The two enumerations are separate types, so each value is translated by name and not by
        // number.
        switch (LoginThrottle::of(m_server)->reserveCheck(userName, address)) {
        case LoginThrottle::CheckAdmission::Reserved:
            return Admission::Reserved;
        case LoginThrottle::CheckAdmission::LockedOut:
            return Admission::LockedOut;
        case LoginThrottle::CheckAdmission::Full:
            return Admission::Full;
        }
        // Reached only by a value outside the three cases; it is reported as Full, so an unknown
        // result never counts as a reservation.
        return Admission::Full;
    }
    void releaseCheck(const QString &userName, const QHostAddress &address) override
    {
        LoginThrottle::of(m_server)->releaseCheck(userName, address);
    }
    void waitForCheckRelease(const QHostAddress &address, QObject *context, std::function<void()> retry) override
    {
        LoginThrottle::of(m_server)->waitForCheckRelease(address, context, std::move(retry));
    }
    qint64 lockoutRemainingMsec(const QString &userName, const QHostAddress &address) override
    {
        return LoginThrottle::of(m_server)->lockoutRemainingMsec(userName, address);
    }
    bool addressLockedOut(const QHostAddress &address) override
    {
        return LoginThrottle::of(m_server)->addressLockedOut(address);
    }
    int accountDelayMsec(const QString &userName) override
    {
        return LoginThrottle::of(m_server)->accountDelayMsec(userName);
    }
    void recordFailure(const QString &userName, const QHostAddress &address) override
    {
        LoginThrottle::of(m_server)->recordFailure(userName, address);
    }
    void recordSuccess(const QString &userName, const QHostAddress &address) override
    {
        LoginThrottle::of(m_server)->recordSuccess(userName, address);
    }
    int refusalDelayMsec() const override { return LoginThrottle::of(m_server)->refusalDelayMsec(); }

private:
    ZureduDovado *m_server;
};

} // namespace

// The members are initialised in the order the header declares them. The dispatcher is given
// m_userAuthenticator, so that one must stay declared before it. The objects created with this as
// parent need no delete here.
HttpRequestProcessorImpl::HttpRequestProcessorImpl(ZureduDovado *server,
                                                   NetworkMessageProcessor *networkMessageProcessor,
                                                   const QString &webRootDir, QObject *parent)
    : HttpRequestProcessor(parent),
      m_server(server),
      m_networkMessageProcessor(networkMessageProcessor),
      m_webRootDir(webRootDir),
      m_httpServer(new TesmarHttpServer(server, networkMessageProcessor, this)),
      m_userAuthenticator(new UserAuthenticator(server, this)),
      m_webSocketServer(new WebSocketServer(server, this)),
      m_webClientSources(new WebClientSources(this)),
      m_webApiDispatcher(new WebApiDispatcher(server, m_userAuthenticator, this)),
      m_loginThrottle(std::make_unique<SharedLoginThrottle>(server))
{
    // The authenticator gets a plain pointer; ownership stays with m_loginThrottle.
    m_userAuthenticator->setLoginThrottle(m_loginThrottle.get());
    // Web API requests that carry a body are refused on their head when no route takes them or their caller's
    // credentials fail.
    m_httpServer->setWebApiDispatcher(m_webApiDispatcher);
    // Connected last, when all that onHttpRequest() uses has been set up.
    connect(m_httpServer, &HttpServer::httpRequest, this, &HttpRequestProcessorImpl::onHttpRequest);
}

HttpRequestProcessorImpl::~HttpRequestProcessorImpl()
{
    // Runs in the destructor's body, so the members and child objects still exist while the large
    // answers are settled.
    JsonRequestHandler::settleLargeAnswers();
}

void HttpRequestProcessorImpl::handleHttpConnection(QTcpSocket *tcpSocket)
{
    // Small answers leave at once instead of waiting for the client's delayed acknowledgement.
    tcpSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_httpServer->handleIncomingConnection(tcpSocket);
}

void HttpRequestProcessorImpl::handleWebSocketConnection(QTcpSocket *tcpSocket)
{
    // Events are often small, and without this option the system may hold them back to join them
    // with later data.
    tcpSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_webSocketServer->upgrade(tcpSocket);
}

// Each branch either answers the request or passes ctx on, and then returns, so that no request is
// answered twice.
void HttpRequestProcessorImpl::onHttpRequest(HttpRequestContext *ctx)
{
    HttpRequest *request = ctx->request();
    HttpResponse *response = ctx->response();

    // A head checked before its body was read has had the entry's first answers.
    if (!m_webApiDispatcher->isHeadChecked(request) && answerBeforeRouting(m_server, request, response))
        return;
    // Set before the branches, so preflight, API and file answers all start with these headers. An
    // answer sent by the entry check above goes out without them.
    setCommonResponseHeaders(response);

    // Comes before the API branch because browsers send a preflight without credentials, which a
    // route asking for a login would refuse.
    if (request->method() == HttpRequestMethod::Options) {
        // A browser's preflight: the common headers say what is allowed.
        response->send(HttpResponseStatusCode(200));
        return;
    }

    // Tested before the web client option, so the API keeps working when the browser client is
    // switched off.
    if (WebApiRouteTable::isWebApiPath(request->path())) {
        processWebApiRequest(ctx);
        return;
    }

    // Read anew for each request, so a changed option takes effect without rebuilding this object.
    if (!m_server->engine()->serverPropertyEngine()->webClientOptions().isWebClientEnabled()) {
        WebApiDispatcher::abortRequest(ctx);
        return;
    }
    // A false result means that nothing has been answered yet, which leaves the 404 to this
    // method.
    if (!serveWebClientRequest(ctx, m_webRootDir, m_webClientSources)) {
        // A path that no file of the browser client can have.
        response->setStatusCode(HttpResponseStatusCode(404));
        response->setContentType(QStringLiteral("text/plain; charset=utf-8"));
        response->send(QByteArrayLiteral("Not found\n"));
    }
}

void HttpRequestProcessorImpl::processWebApiRequest(HttpRequestContext *ctx)
{
    m_webApiDispatcher->dispatch(ctx);
}

} // namespace http_request_processor_impl
