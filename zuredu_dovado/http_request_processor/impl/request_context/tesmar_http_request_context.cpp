/*
 * Gives handlers the server object and the message processor by asking the HTTP server on each
 * call, so no copies are held here.
 */
#include "request_context/tesmar_http_request_context.h"

#include "request_context/tesmar_http_server.h"

namespace http_request_processor_impl {

TesmarHttpRequestContext::TesmarHttpRequestContext(TesmarHttpServer *httpServer, HttpRequest *request)
    : HttpRequestContext(httpServer, request)
{
}

ZureduDovado *TesmarHttpRequestContext::server() const
{
    TesmarHttpServer *httpServer = tesmarHttpServer();
    return httpServer ? httpServer->server() : nullptr;
}

NetworkMessageProcessor *TesmarHttpRequestContext::networkMessageProcessor() const
{
    TesmarHttpServer *httpServer = tesmarHttpServer();
    return httpServer ? httpServer->networkMessageProcessor() : nullptr;
}

TesmarHttpServer *TesmarHttpRequestContext::tesmarHttpServer() const
{
    // The cast gives null for a null server or one of another class, and both getters pass that
    // on.
    return qobject_cast<TesmarHttpServer *>(httpServer());
}

} // namespace http_request_processor_impl
