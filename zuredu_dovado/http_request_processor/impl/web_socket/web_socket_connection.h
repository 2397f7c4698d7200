#pragma once

// One authenticated WebSocket of a logged-in browser: it hears every engine event of the server and sends the
// JSON events its user may see. It sends nothing once its user session is gone, and closes the socket when the
// session ends or its user is suspended or deleted.

#include "web_socket/json_event_factory.h"

#include "user_session.h"

#include <QObject>
#include <QPointer>

class EngineEvent;
class QWebSocket;

namespace http_request_processor_impl {

class WebSocketConnection : public QObject
{
    Q_OBJECT

public:
    // The connection adopts the socket: it goes with the connection.
    WebSocketConnection(QWebSocket *socket, UserSession *userSession, QObject *parent);

    QWebSocket *socket() const { return m_socket; }
    UserSession *userSession() const { return m_userSession; }

    // Ends the socket with a normal closure: the session it was opened for has ended.
    void closeOnUserSessionEnd();

signals:
    void disconnected();

private:
    void onEngineEvent(const EngineEvent &event);
    // Whether the event suspends or deletes this connection's user.
    bool endsUser(const EngineEvent &event) const;

    QWebSocket *m_socket;
    QPointer<UserSession> m_userSession;
    JsonEventFactory m_eventFactory;
    bool m_isClosed = false;
};

} // namespace http_request_processor_impl
