#pragma once

// One authenticated WebSocket of a logged-in browser: it sends the JSON events the WebSocket server gives it for
// its user. It sends nothing once its user session is gone, and closes the socket when the session ends or its user
// is suspended or deleted.

#include "user_session.h"

#include <QObject>
#include <QPointer>
#include <QByteArray>
#include <QList>

class QTcpSocket;
class QWebSocket;

namespace http_request_processor_impl {

class WebSocketConnection : public QObject
{
    Q_OBJECT

public:
    // The connection adopts the socket: it goes with the connection. stream is the connection the socket was
    // upgraded from, which carries its frames.
    WebSocketConnection(QWebSocket *socket, QTcpSocket *stream, UserSession *userSession, QObject *parent);

    QWebSocket *socket() const { return m_socket; }
    UserSession *userSession() const { return m_userSession; }
    qint64 userId() const { return m_userId; }

    // Sends the messages, each as the frames of one text message (webSocketTextFrames), in order, while the
    // socket is open and its session lives.
    void sendFrames(const QList<QByteArray> &frames);

    // Ends the socket with a normal closure: the session it was opened for has ended.
    void closeOnUserSessionEnd();
    // Ends the socket with a policy violation: its user was suspended or deleted.
    void closeOnUserEnd();

signals:
    void disconnected();

private:
    QWebSocket *m_socket;
    QPointer<QTcpSocket> m_stream;
    QPointer<UserSession> m_userSession;
    qint64 m_userId;
    bool m_isClosed = false;
};

} // namespace http_request_processor_impl
