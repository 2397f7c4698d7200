#include "request_context/tesmar_http_server.h"

#include "request_context/tesmar_http_request_context.h"
#include "routes/web_api_route_table.h"

namespace http_request_processor_impl {

TesmarHttpServer::TesmarHttpServer(ZureduDovado *server, NetworkMessageProcessor *networkMessageProcessor,
                                   QObject *parent)
    : HttpServer(parent)
    , m_server(server)
    , m_networkMessageProcessor(networkMessageProcessor)
{
}

HttpRequestContext *TesmarHttpServer::createHttpRequestContext(HttpRequest *request)
{
    return new TesmarHttpRequestContext(this, request);
}

bool TesmarHttpServer::acceptRequestHead(HttpRequest *request, HttpResponseStatusCode *refusalStatus)
{
    return !m_webApiRoutes || m_webApiRoutes->acceptRequestHead(request, refusalStatus);
}

} // namespace http_request_processor_impl
