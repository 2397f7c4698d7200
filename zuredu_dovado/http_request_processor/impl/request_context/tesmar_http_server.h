#pragma once

#include "http_server.h"

class NetworkMessageProcessor;
class ZureduDovado;

namespace http_request_processor_impl {

class WebApiDispatcher;
class WebApiRequestHandlerMapping;

// The kit's server with the web layer's request context: every request it announces carries the server object
// and the network message processor to its handlers.
class TesmarHttpServer : public HttpServer
{
    Q_OBJECT

public:
    TesmarHttpServer(ZureduDovado *server, NetworkMessageProcessor *networkMessageProcessor, QObject *parent);

    ZureduDovado *server() const { return m_server; }
    NetworkMessageProcessor *networkMessageProcessor() const { return m_networkMessageProcessor; }

    // The dispatch whose head check decides on web API requests before their bodies are read; none: every head
    // passes.
    void setWebApiDispatcher(WebApiDispatcher *dispatcher) { m_webApiDispatcher = dispatcher; }

protected:
    HttpRequestContext *createHttpRequestContext(HttpRequest *request) override;
    // A web API request that carries a body is answered on its head when the entry would answer it before
    // routing (no Host, plain HTTP on the TLS port); otherwise the dispatch decides (WebApiDispatcher::checkHead).
    // A request outside the web API may have a small body only.
    void checkRequestHead(HttpRequest *request, HeadVerdictCallback decide) override;
    // The web API's failure answer: 503 with the error text of a request the server could not store, for a
    // success read or written in a turn that was rolled back.
    void failDiscardedResponse(HttpRequest *request, HttpResponse *response) override;
    // A web API request the kit refused while reading it says why in its error text, as every other refusal of the
    // web API does: a body over its route's limit (413) and an upload the temporary folder's disk had no room for
    // (507).
    void describeRefusal(const HttpRequest *request, HttpResponse *response) override;

private:
    // What a 413 of the route says: its limit, and what the user can do.
    QString tooLargeText(const WebApiRequestHandlerMapping &route) const;

    ZureduDovado *m_server;
    NetworkMessageProcessor *m_networkMessageProcessor;
    WebApiDispatcher *m_webApiDispatcher = nullptr;
};

} // namespace http_request_processor_impl
