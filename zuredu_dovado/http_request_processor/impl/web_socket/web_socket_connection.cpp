#include "web_socket/web_socket_connection.h"

#include "web_socket/web_socket_frames.h"

#include "user_session.h"

#include <QDebug>
#include <QTcpSocket>
#include <QWebSocket>

namespace http_request_processor_impl {

WebSocketConnection::WebSocketConnection(QWebSocket *socket, QTcpSocket *stream, UserSession *userSession,
                                         QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_stream(stream)
    , m_userSession(userSession)
    , m_userId(userSession->userId())
{
    m_socket->setParent(this);
    m_socket->setOutgoingFrameSize(kWebSocketOutgoingFrameSize);
    connect(m_socket, &QWebSocket::disconnected, this, &WebSocketConnection::disconnected);
}

void WebSocketConnection::sendFrames(const QList<QByteArray> &frames)
{
    if (m_isClosed || m_userSession.isNull() || m_socket->state() != QAbstractSocket::ConnectedState
        || m_stream.isNull())
        return;
    // Whole messages go to the stream between the socket's own frames (it writes each of its frames at once, on
    // this thread): the stream shares each message's bytes instead of copying them.
    for (const QByteArray &message : frames)
        m_stream->write(message);
}

void WebSocketConnection::closeOnUserSessionEnd()
{
    m_isClosed = true;
    m_socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
}

void WebSocketConnection::closeOnUserEnd()
{
    if (m_isClosed || m_userSession.isNull())
        return;
    // The user's sessions end a little later; until then this socket must not hear another word.
    qInfo() << "Closing the WebSocket of a user who is no longer active, userId=" << m_userId;
    m_isClosed = true;
    m_socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("User is not active"));
}

} // namespace http_request_processor_impl
