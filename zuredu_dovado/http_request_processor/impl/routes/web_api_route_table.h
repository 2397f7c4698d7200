#pragma once

#include "routes/web_api_request_handler_mapping.h"

#include <memory>
#include <vector>

class HttpRequest;
class HttpResponseStatusCode;

namespace http_request_processor_impl {

// The routes of the web API in registration order; the first that matches a request wins.
class WebApiRouteTable
{
public:
    // With every route of the web API registered.
    WebApiRouteTable();
    ~WebApiRouteTable();

    WebApiRouteTable(const WebApiRouteTable &) = delete;
    WebApiRouteTable &operator=(const WebApiRouteTable &) = delete;

    const WebApiRequestHandlerMapping *find(const HttpRequest *request) const;
    const WebApiRequestHandlerMapping *find(HttpRequestMethod method, const QString &path) const;
    qsizetype size() const { return qsizetype(m_routes.size()); }

    // The decision on a request whose head alone has arrived: a request under "/api/v" that carries a body is
    // refused before the body is read when no route takes it (404), or when its route needs an authenticated
    // caller and it presents no credentials at all (401). Everything else is accepted and answered in full later.
    bool acceptRequestHead(const HttpRequest *request, HttpResponseStatusCode *refusalStatus) const;

private:
    template <class Handler, bool kRequiresAuthentication, bool kBelongsToWebApi>
    void add();

    std::vector<std::unique_ptr<WebApiRequestHandlerMapping>> m_routes;
};

} // namespace http_request_processor_impl
