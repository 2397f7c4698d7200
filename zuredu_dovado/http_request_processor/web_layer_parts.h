#pragma once

// The web layer's parts one at a time, each wired as HttpRequestProcessor wires it and owned by the server object,
// for tools that measure one part alone on a listener's connections (the web API and WebSocket benchmarks). The
// server itself always runs the whole layer through HttpRequestProcessor.

#include <QtGlobal>

class NetworkMessageProcessor;
class TcpListener;
class ZureduDovado;

namespace http_request_processor_impl {
class WebSocketServer;
}

namespace web_layer_parts {

// The JSON web API alone on the HTTP connections the listener hands over: the kit's HTTP server, the API dispatch
// (with its head check) and its authenticator, without the entry's Host checks, the browser client's files or the
// event stream. lowDelay sets TCP_NODELAY on each connection.
void serveWebApi(ZureduDovado *server, NetworkMessageProcessor *networkMessageProcessor, TcpListener *listener,
                 bool lowDelay);

// The WebSocket event stream alone on the upgrades the listener hands over.
class WebSocketStreams
{
public:
    WebSocketStreams(ZureduDovado *server, TcpListener *listener);

    // The authenticated streams open now.
    qsizetype count() const;

private:
    http_request_processor_impl::WebSocketServer *m_webSocketServer;
};

} // namespace web_layer_parts
