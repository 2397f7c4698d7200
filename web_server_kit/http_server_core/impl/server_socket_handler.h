#pragma once

#include "http_server.h"

#include <QList>
#include <QObject>
#include <QPointer>

class HttpRequest;
class HttpRequestContext;
class QTcpSocket;

namespace http_server_core_impl {

class HttpRequestStreamReader;
class HttpResponseStreamWriter;

// One connection: reads its requests, announces them, and writes their responses in the order of the requests;
// closes the connection after a response that does not keep it, after a failure or a time-out.
class ServerSocketHandler : public QObject
{
    Q_OBJECT

public:
    ServerSocketHandler(QTcpSocket *socket, HttpServer *server);
    ~ServerSocketHandler() override;

signals:
    void httpRequest(HttpRequestContext *ctx);

private slots:
    void onHttpRequestStreamReaderHttpRequestReady(HttpRequest *request);
    void onHttpRequestRequestBodyReadyRead();
    void onHttpResponseStreamWriterFinished(bool keepAliveConnection);
    void onHttpRequestContextResponseReady();
    void onHttpResponseStreamWriterError();
    void onHttpRequestStreamReaderRequestRefused(HttpRequest *request, int status);
    void onHttpRequestStreamReaderTimedOut();

private:
    struct Pending {
        QPointer<HttpRequestContext> ctx;
        bool ready = false;
        // The kit's own answer to a refused head; the connection closes after it.
        bool refusal = false;
    };

    void announce(HttpRequest *request);
    void markReady(HttpRequestContext *ctx);
    void writeNext();
    void closeSocket();
    // Closes once the input the server did not read has stopped coming (see the definition).
    void closeAfterUnreadInput();
    void updateBusy();

    QPointer<HttpServer> m_server;
    QTcpSocket *m_socket;
    QString m_peer;
    bool m_peerCounted = false;
    HttpRequestStreamReader *m_reader = nullptr;
    HttpResponseStreamWriter *m_writer = nullptr;
    // Announced requests in arrival order; the first one is being written or waits for its response.
    QList<Pending> m_pending;
};

} // namespace http_server_core_impl
