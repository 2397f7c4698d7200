#pragma once

#include "http_server.h"

class NetworkMessageProcessor;
class ZureduDovado;

namespace http_request_processor_impl {

class WebApiRouteTable;

// The kit's server with the web layer's request context: every request it announces carries the server object
// and the network message processor to its handlers.
class TesmarHttpServer : public HttpServer
{
    Q_OBJECT

public:
    TesmarHttpServer(ZureduDovado *server, NetworkMessageProcessor *networkMessageProcessor, QObject *parent);

    ZureduDovado *server() const { return m_server; }
    NetworkMessageProcessor *networkMessageProcessor() const { return m_networkMessageProcessor; }

    // The routes whose head test refuses web API requests before their bodies are read; none: every head passes.
    void setWebApiRoutes(const WebApiRouteTable *routes) { m_webApiRoutes = routes; }

protected:
    HttpRequestContext *createHttpRequestContext(HttpRequest *request) override;
    bool acceptRequestHead(HttpRequest *request, HttpResponseStatusCode *refusalStatus) override;

private:
    ZureduDovado *m_server;
    NetworkMessageProcessor *m_networkMessageProcessor;
    const WebApiRouteTable *m_webApiRoutes = nullptr;
};

} // namespace http_request_processor_impl
