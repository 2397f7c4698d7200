#pragma once

#include "routes/web_api_request_handler_mapping.h"

#include <memory>
#include <vector>

class HttpRequest;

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

    // Whether a path belongs to the web API ("/api/v", compared case-sensitively).
    static bool isWebApiPath(const QString &path);
    // Whether the kit reads a body for the request's head: a declared length above 0, a transfer coding, or
    // multipart form data on a method that takes a body.
    static bool carriesBody(const HttpRequest *request);

private:
    template <class Handler, bool kRequiresAuthentication, bool kBelongsToWebApi>
    void add();

    std::vector<std::unique_ptr<WebApiRequestHandlerMapping>> m_routes;
};

} // namespace http_request_processor_impl
