#include "web_socket/web_socket_connection.h"

#include "engine.h"
#include "engine_event.h"
#include "user_engine_events.h"
#include "user_session.h"
#include "zuredu_dovado.h"

#include <QWebSocket>

namespace http_request_processor_impl {

WebSocketConnection::WebSocketConnection(QWebSocket *socket, UserSession *userSession, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_userSession(userSession)
    , m_eventFactory(userSession->userId(), userSession->server()->engine())
{
    m_socket->setParent(this);
    connect(m_socket, &QWebSocket::disconnected, this, &WebSocketConnection::disconnected);
    // Engine events live only while they are emitted: they are handled in the emitting call.
    connect(userSession->server()->engine(), &Engine::engineEvent, this, &WebSocketConnection::onEngineEvent,
            Qt::DirectConnection);
}

void WebSocketConnection::closeOnUserSessionEnd()
{
    m_isClosed = true;
    m_socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
}

void WebSocketConnection::onEngineEvent(const EngineEvent &event)
{
    if (m_isClosed || m_userSession.isNull())
        return;
    if (endsUser(event)) {
        // The user's sessions end a little later; until then this socket must not hear another word.
        qInfo() << "Closing the WebSocket of a user who is no longer active, userId=" << m_eventFactory.userId();
        m_isClosed = true;
        m_socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("User is not active"));
        return;
    }
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    const JsonEventList events = m_eventFactory.eventsFor(event);
    for (const JsonEvent &jsonEvent : events)
        m_socket->sendTextMessage(jsonEvent.toString());
}

bool WebSocketConnection::endsUser(const EngineEvent &event) const
{
    switch (event.type().value()) {
    case EngineEventType::UserUpdated: {
        const User &user = static_cast<const UserUpdatedEngineEvent &>(event).user();
        return user.userId() == m_eventFactory.userId() && user.status() != UserStatus(UserStatus::Active);
    }
    case EngineEventType::UserDeleted:
        return static_cast<const UserDeletedEngineEvent &>(event).userId() == m_eventFactory.userId();
    default:
        return false;
    }
}

} // namespace http_request_processor_impl
