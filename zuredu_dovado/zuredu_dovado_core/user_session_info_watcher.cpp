/*
 * Turns signals about sessions and their connections into events for the clients of the same user.
 * A session's creation, a connection taking its session id, the closing of the last connection and
 * the session's end each queue a zero-delay timer, and the queued step looks up the user's
 * connections and sends to them. Created and changed events carry just the session id across that
 * delay and read the session afresh, while the end carries copied values.
 */
#include "user_session_info_watcher.h"

#include "tcp_connection.h"
#include "tcp_connection_finder.h"
#include "tcp_connection_pool.h"
#include "user_session.h"
#include "user_session_created_event.h"
#include "user_session_deleted_event.h"
#include "user_session_info_changed_event.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QTimer>

UserSessionInfoWatcher::UserSessionInfoWatcher(ZureduDovado *server)
    : QObject(server)
    , m_server(server)
{
    UserSessionPool *pool = server->userSessionPool();
    connect(pool, &UserSessionPool::userSessionCreated, this, [this](UserSession *userSession) {
        scheduleInfoEvent(InfoEvent::Created, userSession->userSessionId());
    });
    connect(server->tcpConnectionPool(), &TcpConnectionPool::userSessionIdSet, this,
            [this](TcpConnection *connection) { scheduleInfoEvent(InfoEvent::Changed, connection->userSessionId()); });
    connect(pool, &UserSessionPool::userSessionIsAboutToBeDestroyed, this,
            &UserSessionInfoWatcher::scheduleDeletedEvent);
    // Emitted while the closing connection is still in its pool, so info built at once would be
    // built before the connection is gone.
    connect(pool, &UserSessionPool::lastConnectionForUserSessionIsAboutToBeDestroyed, this,
            [this](UserSession *userSession) { scheduleInfoEvent(InfoEvent::Changed, userSession->userSessionId()); });
}

void UserSessionInfoWatcher::scheduleInfoEvent(InfoEvent infoEvent, const QByteArray &userSessionId)
{
    // The id is captured, not the session pointer, which could dangle if the session is destroyed
    // before the timer fires. With the watcher as context object, Qt drops the call when the
    // watcher is destroyed first.
    QTimer::singleShot(0, this, [this, infoEvent, userSessionId] { sendInfoEvent(infoEvent, userSessionId); });
}

void UserSessionInfoWatcher::sendInfoEvent(InfoEvent infoEvent, const QByteArray &userSessionId) const
{
    const UserSession *userSession = m_server->userSessionPool()->findByUserSessionId(userSessionId);
    if (!userSession)
        return;
    const TcpConnectionList recipients = TcpConnectionFinder(m_server).connectionsOfUser(userSession->userId());
    if (recipients.isEmpty())
        return;
    const UserSessionInfo info = userSession->toUserSessionInfo();
    if (infoEvent == InfoEvent::Created)
        recipients.sendToClients(client_server_protocol::UserSessionCreatedEvent(info));
    else
        recipients.sendToClients(client_server_protocol::UserSessionInfoChangedEvent(info));
}

void UserSessionInfoWatcher::scheduleDeletedEvent(UserSession *userSession)
{
    // Taken now: the session is still in the pool, and gone when the event is sent.
    const qint64 userId = userSession->userId();
    const QByteArray userSessionIdHash = userSession->userSessionIdHash();
    QTimer::singleShot(0, this, [this, userId, userSessionIdHash] {
        TcpConnectionFinder(m_server).connectionsOfUser(userId).sendToClients(
            client_server_protocol::UserSessionDeletedEvent(userSessionIdHash));
    });
}
