#pragma once

#include "authentication/user_authentication_result.h"
#include "json_response/json_response.h"
#include "routes/web_api_route_table.h"

#include "http_server.h"

#include <QHash>
#include <QObject>

#include <optional>

class HttpRequest;
class HttpRequestContext;
class ZureduDovado;

namespace http_request_processor_impl {

class JsonRequestHandler;
class UserAuthenticator;

// Answers a request under "/api/v": finds its route, authenticates the caller when the route needs it, and
// starts the route's handler, which answers and ends itself.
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
    // the body is there; its body is held in the caller's share of the held bodies (his user's, or his network's
    // for a route without authentication). What the check found stays with the request: the dispatch takes its route, the web API's
    // switch and its caller from there, whatever the credentials, as long as the caller still stands
    // (RequesterCredential::standsNow); a caller who no longer stands is refused as a new authentication would
    // refuse him. Every caller is authenticated once.
    void checkHead(HttpRequest *request, HttpServer::HeadVerdictCallback decide);
    // Whether the request's head passed checkHead: the entry's first answers were given to the head already.
    bool isHeadChecked(const HttpRequest *request) const;

    const WebApiRouteTable &routes() const { return m_routes; }

    // Drops the request's connection without an answer.
    static void abortRequest(HttpRequestContext *context);
    // The owner of a request whose caller is not known (yet): its peer's network (RequestTurns::addressOwner).
    static QByteArray addressOwner(const HttpRequest *request);

private:
    struct HeadFinding {
        const WebApiRequestHandlerMapping *route = nullptr;
        bool isWebApiEnabled = false;
        // Success only; none for a route without authentication.
        UserAuthenticationResult caller;
    };

    bool isWebApiEnabled() const;
    // The refusal of what a page of another site can make a browser send: a body not typed as JSON (415), or a
    // login from a page of another site (403). None otherwise.
    static std::optional<JsonResponse> refusalOfForeignForm(const WebApiRequestHandlerMapping &route,
                                                            const HttpRequest *request);

    void keepHeadFinding(HttpRequest *request, const HeadFinding &finding);
    // Whether the caller found on the head still stands; false when he must be authenticated afresh.
    bool headCallerStands(const HeadFinding &finding) const;
    void runAuthenticated(JsonRequestHandler *handler, const UserAuthenticationResult &caller,
                          HttpRequestContext *context) const;
    // Runs the handler in its owner's turn of the main thread's line.
    static void runInTurn(JsonRequestHandler *handler, const QByteArray &owner);

    ZureduDovado *m_server;
    UserAuthenticator *m_authenticator;
    WebApiRouteTable m_routes;
    // By request, until its dispatch or its end.
    QHash<const HttpRequest *, HeadFinding> m_headFindings;
};

} // namespace http_request_processor_impl
