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
    // Tells the reader whether the connection is busy, and whether to hold its next request back: while as many
    // requests as the server takes ahead wait for their answers, or the answers queued pass the server's mark
    // (until they fall below its lower one). A client that pipelines requests and reads nothing holds no more.
    void updateBusy();
    // The answers' bytes not yet handed to the system: ready bodies and what the socket holds.
    qint64 queuedAnswerBytes() const;

    QPointer<HttpServer> m_server;
    // Gone a turn before the handler, which its end deletes: what comes meanwhile (a late answer) finds it null.
    QPointer<QTcpSocket> m_socket;
    QString m_peer;
    bool m_peerCounted = false;
    HttpRequestStreamReader *m_reader = nullptr;
    HttpResponseStreamWriter *m_writer = nullptr;
    // Announced requests in arrival order; the first one is being written or waits for its response.
    QList<Pending> m_pending;
    bool m_nextRequestHeld = false;
};

} // namespace http_server_core_impl
