#pragma once

#include "http_request_context.h"

class NetworkMessageProcessor;
class ZureduDovado;

namespace http_request_processor_impl {

class TesmarHttpServer;

// The request context of every web request: the kit's request and response, and the server object and network
// message processor of the TesmarHttpServer that made it.
class TesmarHttpRequestContext : public HttpRequestContext
{
    Q_OBJECT

public:
    TesmarHttpRequestContext(TesmarHttpServer *httpServer, HttpRequest *request);

    ZureduDovado *server() const;
    NetworkMessageProcessor *networkMessageProcessor() const;

private:
    TesmarHttpServer *tesmarHttpServer() const;
};

} // namespace http_request_processor_impl
