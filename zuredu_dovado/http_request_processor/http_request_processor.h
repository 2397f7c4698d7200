#pragma once

#include <QObject>
#include <QString>

class NetworkMessageProcessor;
class QTcpSocket;
class ZureduDovado;

// The web layer's front door: the server hands it every socket its shared port recognised as HTTP or as a
// WebSocket upgrade. HTTP requests are checked (Host, https), stamped with the common headers and routed to the JSON
// web API under "/api/v" or to the browser client's files; WebSocket upgrades go to the event stream.
class HttpRequestProcessor : public QObject
{
    Q_OBJECT

public:
    // webRootDir: the browser client's files on disk ("web-root-dir"); empty to serve the embedded client.
    static HttpRequestProcessor *create(ZureduDovado *server, NetworkMessageProcessor *networkMessageProcessor,
                                        const QString &webRootDir, QObject *parent);

public slots:
    virtual void handleHttpConnection(QTcpSocket *tcpSocket) = 0;
    virtual void handleWebSocketConnection(QTcpSocket *tcpSocket) = 0;

protected:
    using QObject::QObject;
};
