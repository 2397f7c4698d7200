#include "handshake_login_logout/handshake_request_handler.h"

#include "engine.h"
#include "handshake_response.h"
#include "response_error.h"
#include "server_property_engine.h"
#include "tcp_connection.h"
#include "zuredu_dovado.h"

#include <QDebug>

using client_server_protocol::HandshakeResponse;
using client_server_protocol::NetworkMessageType;
using client_server_protocol::Response;
using client_server_protocol::ResponseError;

namespace network_message_processor_impl {

HandshakeRequestHandler::HandshakeRequestHandler(const RequestType &request)
    : m_request(request)
{
}

void HandshakeRequestHandler::startAndDeleteLater()
{
    // Taken before the answer is sent: the connection is looked up by its id, and only while it exists.
    TcpConnection *connection = this->connection();
    const bool isSupported = isVersionSupported();
    RequestHandler::startAndDeleteLater();
    if (connection && !isSupported) {
        // The answer is already queued to the connection's worker, which writes it before it lets the socket go.
        qInfo() << "The connection of a client with the unsupported protocol version"
                << m_request.clientProtocolVersion() << "from" << connection->peerAddress().toString()
                << "is closed";
        connection->deleteLater();
    }
}

Response *HandshakeRequestHandler::handle()
{
    if (TcpConnection *connection = this->connection()) {
        connection->setClientProtocolVersion(m_request.clientProtocolVersion());
        // A client that speaks the protocol keeps its place before login ahead of connections that only sit.
        if (isVersionSupported())
            connection->trackedConnection().markHandshakeDone();
    }

    ResponseError error;
    if (!isVersionSupported()) {
        error = ResponseError(QStringLiteral("Unsupported protocol version provided by client: %1; while server "
                                                "expects protocol version from %2 to %3")
                                     .arg(m_request.clientProtocolVersion())
                                     .arg(kMinProtocolVersion)
                                     .arg(kMaxProtocolVersion));
    }
    return new HandshakeResponse(m_request.requestId(), error, kMinProtocolVersion, kMaxProtocolVersion, HostPort(),
                                 m_server->engine()->serverPropertyEngine()->serverId(),
                                 NetworkMessageType::allTypes().values());
}

bool HandshakeRequestHandler::isVersionSupported() const
{
    const qint32 version = m_request.clientProtocolVersion();
    return version >= kMinProtocolVersion && version <= kMaxProtocolVersion;
}

} // namespace network_message_processor_impl
