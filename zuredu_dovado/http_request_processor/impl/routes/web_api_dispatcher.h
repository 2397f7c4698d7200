#pragma once

#include "authentication/user_authentication_result.h"
#include "routes/web_api_route_table.h"

#include "http_server.h"

#include <QHash>
#include <QObject>

class HttpRequest;
class HttpRequestContext;
class ZureduDovado;

namespace http_request_processor_impl {

class JsonRequestHandler;
class UserAuthenticator;

// Answers a request under "/api/v": finds its route, authenticates the caller when the route needs it, and
// starts the route's handler, which answers and ends itself; an authenticated request is its session's activity.
// No route: 400 "Wrong request path" while the web API is on; while it is off, every request but one of a route
// outside the web API proper has its connection aborted. Main thread only.
class WebApiDispatcher : public QObject
{
    Q_OBJECT

public:
    WebApiDispatcher(ZureduDovado *server, UserAuthenticator *authenticator, QObject *parent);

    void dispatch(HttpRequestContext *context);

    // The decision on a web API request that carries a body, before the body is read: no route takes it (404),
    // or its route needs an authenticated caller and the credentials fail (the answer dispatch would give, with
    // the common headers). Everything else goes on, with its route's body limit, and is answered in full once
    // the body is there. What the check found stays with the request: the dispatch takes its route, and a caller
    // of a session that still lives with its user still active, from there. Others are authenticated again then
    // (a Basic check from what the authenticator remembered), so that an access token or password withdrawn while
    // the body came is not used.
    void checkHead(HttpRequest *request, HttpServer::HeadVerdictCallback decide);

    const WebApiRouteTable &routes() const { return m_routes; }

    // Drops the request's connection without an answer.
    static void abortRequest(HttpRequestContext *context);

private:
    struct HeadFinding {
        const WebApiRequestHandlerMapping *route = nullptr;
        // Success only, and only for a caller of a session.
        UserAuthenticationResult caller;
    };

    void keepHeadFinding(HttpRequest *request, const HeadFinding &finding);
    // The caller found on the head when it still stands; false when it must be authenticated afresh.
    bool headCallerStands(const HeadFinding &finding) const;
    void runAuthenticated(JsonRequestHandler *handler, const UserAuthenticationResult &caller,
                          HttpRequestContext *context) const;

    ZureduDovado *m_server;
    UserAuthenticator *m_authenticator;
    WebApiRouteTable m_routes;
    // By request, until its dispatch or its end.
    QHash<const HttpRequest *, HeadFinding> m_headFindings;
};

} // namespace http_request_processor_impl
