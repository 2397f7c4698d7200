#pragma once

#include "routes/web_api_route_table.h"

#include <QObject>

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

    const WebApiRouteTable &routes() const { return m_routes; }

    // Drops the request's connection without an answer.
    static void abortRequest(HttpRequestContext *context);

private:
    ZureduDovado *m_server;
    UserAuthenticator *m_authenticator;
    WebApiRouteTable m_routes;
};

} // namespace http_request_processor_impl
