#pragma once

#include <QObject>
#include <QPointer>

#include "http_server.h"

class HttpRequestContext;
class QTcpSocket;

namespace http_server_core_impl {

class ServerSocketHandler : public QObject
{
    Q_OBJECT

public:
    ServerSocketHandler(QTcpSocket *socket, HttpServer *server);

signals:
    void httpRequest(HttpRequestContext *ctx);

private:
    QPointer<HttpServer> m_server;
    QTcpSocket *m_socket;
};

} // namespace http_server_core_impl
