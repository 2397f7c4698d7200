#pragma once

// The main thread's handle on one authenticated WebSocket of a logged-in browser: it says whether the JSON events
// of its user still go to it, and closes it when the session ends or its user is suspended or deleted. While it is
// open its session is in use and does not expire. Its socket
// lives on a socket worker thread (WebSocketStream), which writes what the WebSocket server's batches give it.

#include "user_session.h"

#include <QObject>
#include <QPointer>
#include <QWebSocketProtocol>

class QTcpSocket;
class QWebSocket;

namespace http_request_processor_impl {

class WebSocketStream;

class WebSocketConnection : public QObject
{
    Q_OBJECT

public:
    // The connection adopts the socket and hands it over to a socket worker thread: it goes with the connection.
    // stream is the connection the socket was upgraded from, which carries its frames.
    WebSocketConnection(QWebSocket *socket, QTcpSocket *stream, UserSession *userSession, QObject *parent);
    // Has the stream deleted on its thread, after the batches already posted to it.
    ~WebSocketConnection() override;

    WebSocketStream *stream() const { return m_stream; }
    UserSession *userSession() const { return m_userSession; }
    qint64 userId() const { return m_userId; }

    // Whether the events of its user still go to the stream: its socket has not closed, nor has the server closed
    // it, and its session lives.
    bool isSending() const { return !m_isClosed && !m_isDisconnected && !m_userSession.isNull(); }

    // Ends the socket with a normal closure: the session it was opened for has ended.
    void closeOnUserSessionEnd();
    // Ends the socket with a policy violation: its user was suspended or deleted.
    void closeOnUserEnd();
    // Ends the socket with a policy violation: newer streams of its session or user took its place.
    void closeOnStreamLimit();

signals:
    void disconnected();

private:
    void onStreamDisconnected();
    // Tells the session, once, that this stream no longer keeps it in use.
    void releaseUserSession();
    // Closes the stream once what was posted to it before has gone; it hears nothing more from here on.
    void closeLater(QWebSocketProtocol::CloseCode code, const QString &reason);

    WebSocketStream *m_stream;
    QPointer<UserSession> m_userSession;
    qint64 m_userId;
    bool m_isClosed = false;
    bool m_isDisconnected = false;
    bool m_holdsUserSession = true;
};

} // namespace http_request_processor_impl
