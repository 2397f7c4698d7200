#include "web_socket/web_socket_connection.h"

#include "user_session.h"

#include <QDebug>
#include <QWebSocket>

namespace http_request_processor_impl {

WebSocketConnection::WebSocketConnection(QWebSocket *socket, UserSession *userSession, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_userSession(userSession)
    , m_userId(userSession->userId())
{
    m_socket->setParent(this);
    connect(m_socket, &QWebSocket::disconnected, this, &WebSocketConnection::disconnected);
}

void WebSocketConnection::sendTexts(const QStringList &texts)
{
    if (m_isClosed || m_userSession.isNull() || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    for (const QString &text : texts)
        m_socket->sendTextMessage(text);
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
