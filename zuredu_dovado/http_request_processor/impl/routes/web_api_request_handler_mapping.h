#pragma once

#include "routes/web_api_route.h"

#include <memory>

class HttpRequest;

namespace http_request_processor_impl {

class JsonRequestHandler;

// What a route's requests carry: JSON (or nothing), read into memory; or uploads, which the kit streams to disk.
// What a route's bodies hold: a few short fields or none (Fields), a message text besides them (Text), or files
// streamed to disk (Upload).
enum class WebApiBody { Fields, Text, Upload };

// One row of the route table: whether the route needs an authenticated caller, whether it belongs to the web API
// proper (and so is refused while the web API is switched off), what its bodies are, its match test and its
// handler's factory.
class WebApiRequestHandlerMapping
{
public:
    virtual ~WebApiRequestHandlerMapping() = default;

    virtual bool requiresAuthentication() const = 0;
    virtual bool belongsToWebApi() const = 0;
    virtual WebApiBody body() const = 0;
    virtual bool matches(const HttpRequest *request) const = 0;
    // The same test on a request whose head alone has arrived.
    virtual bool matches(HttpRequestMethod method, const QString &path) const = 0;
    virtual std::unique_ptr<JsonRequestHandler> createHandler() const = 0;
};

namespace WebApiRequestHandlerMapper {

// The row of a handler class, which keeps its route in a static route().
template <class Handler, bool kRequiresAuthentication, bool kBelongsToWebApi, WebApiBody kBody>
class WebApiRequestHandlerMappingImpl : public WebApiRequestHandlerMapping
{
public:
    bool requiresAuthentication() const override { return kRequiresAuthentication; }
    bool belongsToWebApi() const override { return kBelongsToWebApi; }
    WebApiBody body() const override { return kBody; }
    bool matches(const HttpRequest *request) const override { return Handler::route().matches(request); }
    bool matches(HttpRequestMethod method, const QString &path) const override
    {
        return Handler::route().matches(method, path);
    }
    std::unique_ptr<JsonRequestHandler> createHandler() const override { return std::make_unique<Handler>(); }
};

} // namespace WebApiRequestHandlerMapper

} // namespace http_request_processor_impl
