#pragma once

#include "routes/web_api_route_table.h"

#include "http_server.h"

#include <QObject>

class HttpRequest;
class HttpRequestContext;
class ZureduDovado;

namespace http_request_processor_impl {

class UserAuthenticator;

// Answers a request under "/api/v": finds its route, authenticates the caller when the route needs it, and
// starts the route's handler, which answers and ends itself. No route: 400 "Wrong request path" while the web API
// is on; while it is off, every request but one of a route outside the web API proper has its connection
// aborted. Main thread only.
class WebApiDispatcher : public QObject
{
    Q_OBJECT

public:
    WebApiDispatcher(ZureduDovado *server, UserAuthenticator *authenticator, QObject *parent);

    void dispatch(HttpRequestContext *context);

    // The decision on a web API request that carries a body, before the body is read: no route takes it (404),
    // or its route needs an authenticated caller and the credentials fail (the answer dispatch would give, with
    // the common headers). Everything else goes on, with its route's body limit, and is answered in full once
    // the body is there; the caller is authenticated again then, from what the check remembered for Basic
    // credentials.
    void checkHead(HttpRequest *request, HttpServer::HeadVerdictCallback decide);

    const WebApiRouteTable &routes() const { return m_routes; }

    // Drops the request's connection without an answer.
    static void abortRequest(HttpRequestContext *context);

private:
    ZureduDovado *m_server;
    UserAuthenticator *m_authenticator;
    WebApiRouteTable m_routes;
};

} // namespace http_request_processor_impl
