/*
 * Wires either the JSON web API or the WebSocket stream to a listener, each without the other.
 * Sockets arrive through the listener's signals, so a connection announced before the wiring is
 * done is not picked up here. The objects created are handed the server as their last argument,
 * and nothing here deletes them.
 */
#include "web_layer_parts.h"

#include "authentication/user_authenticator.h"
#include "request_context/tesmar_http_server.h"
#include "routes/web_api_dispatcher.h"
#include "web_socket/web_socket_server.h"

#include "tcp_listener.h"
#include "zuredu_dovado.h"

#include <QTcpSocket>

namespace web_layer_parts {

using http_request_processor_impl::TesmarHttpServer;
using http_request_processor_impl::UserAuthenticator;
using http_request_processor_impl::WebApiDispatcher;
using http_request_processor_impl::WebSocketServer;

void serveWebApi(ZureduDovado *server, NetworkMessageProcessor *networkMessageProcessor, TcpListener *listener,
                 bool lowDelay)
{
    auto *httpServer = new TesmarHttpServer(server, networkMessageProcessor, server);
    auto *authenticator = new UserAuthenticator(server, server);
    auto *dispatcher = new WebApiDispatcher(server, authenticator, server);
    httpServer->setWebApiDispatcher(dispatcher);
    // httpServer is also the context object, so Qt drops this connection when it is destroyed and
    // the captured pointer is not used after that.
    QObject::connect(listener, &TcpListener::newHttpConnection, httpServer, [httpServer, lowDelay](QTcpSocket *socket) {
        // Set before the socket is handed over, so it already holds for the first response.
        if (lowDelay)
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        httpServer->handleIncomingConnection(socket);
    });
    QObject::connect(httpServer, &HttpServer::httpRequest, dispatcher, &WebApiDispatcher::dispatch);
}

WebSocketStreams::WebSocketStreams(ZureduDovado *server, TcpListener *listener)
    : m_webSocketServer(new WebSocketServer(server, server))
{
    WebSocketServer *webSocketServer = m_webSocketServer;
    QObject::connect(listener, &TcpListener::newWebSocketConnection, webSocketServer,
                     [webSocketServer](QTcpSocket *socket) { webSocketServer->upgrade(socket); });
}

qsizetype WebSocketStreams::count() const
{
    return m_webSocketServer->connections().size();
}

} // namespace web_layer_parts
