#include "web_socket/web_socket_connection.h"

#include "web_socket/web_socket_stream.h"

#include "commit_gate.h"

#include "socket_worker_threads.h"
#include "user_session.h"
#include "user_session_expirer.h"

#include <QDebug>

namespace http_request_processor_impl {

WebSocketConnection::WebSocketConnection(QWebSocket *socket, QTcpSocket *stream, UserSession *userSession,
                                         QObject *parent)
    : QObject(parent)
    , m_stream(new WebSocketStream(socket, stream))
    , m_userSession(userSession)
    , m_userId(userSession->userId())
{
    // Queued: the stream reports its end on its own thread.
    connect(m_stream, &WebSocketStream::disconnected, this, &WebSocketConnection::onStreamDisconnected,
            Qt::QueuedConnection);
    m_stream->moveToWorkerThread(randomSocketWorkerThread());
    userSession->userSessionExpirer()->onStreamOpened();
}

WebSocketConnection::~WebSocketConnection()
{
    // Our end of the stream's signal goes before the stream is let go: QObject's destructor would take it down only
    // later, reading the stream while its thread may already be deleting it.
    disconnect(m_stream, nullptr, this, nullptr);
    releaseUserSession();
    // Messages held back until the commit may still be on their way to the stream (web_socket_stream_batch.cpp).
    CommitGate::afterSettled([stream = m_stream] { stream->dispose(); });
}

void WebSocketConnection::onStreamDisconnected()
{
    m_isDisconnected = true;
    releaseUserSession();
    emit disconnected();
}

void WebSocketConnection::releaseUserSession()
{
    if (!m_holdsUserSession)
        return;
    m_holdsUserSession = false;
    if (m_userSession)
        m_userSession->userSessionExpirer()->onStreamClosed();
}

void WebSocketConnection::closeOnUserSessionEnd()
{
    closeLater(QWebSocketProtocol::CloseCodeNormal, QString());
}

void WebSocketConnection::closeOnUserEnd()
{
    if (m_isClosed || m_userSession.isNull())
        return;
    // The user's sessions end a little later; until then this socket must not hear another word. What was posted
    // to it before still goes first: those events came before the user's end.
    qInfo() << "Closing the WebSocket of a user who is no longer active, userId=" << m_userId;
    closeLater(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("User is not active"));
}

void WebSocketConnection::closeOnStreamLimit()
{
    if (!isSending())
        return;
    qInfo() << "Closing the oldest WebSocket of a user past the limit of streams, userId=" << m_userId;
    closeLater(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Too many event streams"));
}

void WebSocketConnection::closeLater(QWebSocketProtocol::CloseCode code, const QString &reason)
{
    m_isClosed = true;
    CommitGate::afterSettled([stream = m_stream, code, reason] { stream->closeLater(code, reason); });
}

} // namespace http_request_processor_impl
