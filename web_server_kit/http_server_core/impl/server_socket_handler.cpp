#include "server_socket_handler.h"

#include <QTcpSocket>

namespace http_server_core_impl {

ServerSocketHandler::ServerSocketHandler(QTcpSocket *socket, HttpServer *server) : m_server(server), m_socket(socket)
{
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::disconnected, m_socket, &QObject::deleteLater);
    connect(m_socket, &QObject::destroyed, this, &QObject::deleteLater);
    m_socket->close();
}

} // namespace http_server_core_impl
