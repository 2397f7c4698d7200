/*
 * Declares the object that receives the server's HTTP and WebSocket connections and routes their
 * requests. Connections enter through the two handle methods; parsed HTTP requests come back
 * through the private slot, which passes API calls on to the dispatcher.
 */
#pragma once

#include "http_request_processor.h"

#include <memory>

class HttpRequestContext;

namespace http_request_processor_impl {

class BasicLoginThrottle;
class TesmarHttpServer;
class UserAuthenticator;
class WebApiDispatcher;
class WebClientSources;
class WebSocketServer;

class HttpRequestProcessorImpl : public HttpRequestProcessor
{
    Q_OBJECT

public:
    HttpRequestProcessorImpl(ZureduDovado *server, NetworkMessageProcessor *networkMessageProcessor,
                             const QString &webRootDir, QObject *parent);
    // Defined in the .cpp, where BasicLoginThrottle is a complete type; the unique_ptr below could
    // not delete it from the forward declaration alone.
    ~HttpRequestProcessorImpl() override;

    void handleHttpConnection(QTcpSocket *tcpSocket) override;
    void handleWebSocketConnection(QTcpSocket *tcpSocket) override;

    TesmarHttpServer *httpServer() const { return m_httpServer; }

private slots:
    void onHttpRequest(HttpRequestContext *ctx);

private:
    void processWebApiRequest(HttpRequestContext *ctx);

    ZureduDovado *m_server;
    NetworkMessageProcessor *m_networkMessageProcessor;
    QString m_webRootDir;
    // This and the four pointers after it are created with this object as parent.
    TesmarHttpServer *m_httpServer;
    UserAuthenticator *m_userAuthenticator;
    WebSocketServer *m_webSocketServer;
    WebClientSources *m_webClientSources;
    WebApiDispatcher *m_webApiDispatcher;
    // Basic credentials count against the framed login's lock-outs through it.
    std::unique_ptr<BasicLoginThrottle> m_loginThrottle;
};

} // namespace http_request_processor_impl
