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
    // The largest body of a request that needs no credentials (a login, any request outside the web API), and of
    // one whose route reads a few short fields or none: what a request may make the server read and parse on its
    // main thread is small. A route that takes a message text takes the largest text (MaxTextUtf8Bytes) written
    // with JSON's longest escapes (six bytes a character) beside its fields. Upload routes take the server's own
    // limit, streamed to disk.
    static constexpr qint64 kMaxCredentiallessBodySize = 65536;
    static constexpr qint64 kMaxFieldsBodySize = 65536;
    static constexpr qint64 kMaxTextBodySize = 6 * 1048576 + 65536;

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
    // The largest body the route's requests may have; -1: the server's limit.
    static qint64 maxBodySize(const WebApiRequestHandlerMapping &route);

private:
    template <class Handler, bool kRequiresAuthentication, bool kBelongsToWebApi, WebApiBody kBody = WebApiBody::Fields>
    void add();

    std::vector<std::unique_ptr<WebApiRequestHandlerMapping>> m_routes;
};

} // namespace http_request_processor_impl
