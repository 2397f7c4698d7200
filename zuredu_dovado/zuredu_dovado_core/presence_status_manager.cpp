#include "presence_status_manager.h"

#include "intercom_summary_manager.h"
#include "presence_status_changed_event.h"
#include "tcp_connection.h"
#include "tcp_connection_finder.h"
#include "tcp_connection_pool.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QDebug>
#include <QHash>
#include <QMap>
#include <QMetaObject>

#include <utility>

PresenceStatusManager::PresenceStatusManager(ZureduDovado *server)
    : QObject(server)
    , m_server(server)
{
    UserSessionPool *pool = server->userSessionPool();
    connect(pool, &UserSessionPool::userSessionCreated, this, &PresenceStatusManager::scheduleRefresh);
    connect(pool, &UserSessionPool::userSessionIsAboutToBeDestroyed, this, &PresenceStatusManager::scheduleRefresh);
    connect(pool, &UserSessionPool::lastConnectionForUserSessionIsAboutToBeDestroyed, this,
            &PresenceStatusManager::scheduleRefresh);
    connect(pool, &UserSessionPool::userSessionIdleStateChanged, this, &PresenceStatusManager::scheduleRefresh);
    connect(pool, &UserSessionPool::userSessionUserIntercomSummaryChanged, this,
            &PresenceStatusManager::scheduleRefresh);
    connect(server->tcpConnectionPool(), &TcpConnectionPool::userSessionIdSet, this,
            &PresenceStatusManager::onUserSessionIdSet);
}

PresenceStatus PresenceStatusManager::finalPresenceStatus(qint64 userId)
{
    const auto it = m_finalPresenceStatuses.constFind(userId);
    if (it != m_finalPresenceStatuses.cend())
        return it.value();
    const PresenceStatus presenceStatus = computeFinalPresenceStatus(userId);
    m_finalPresenceStatuses.insert(userId, presenceStatus);
    return presenceStatus;
}

void PresenceStatusManager::setUserSelectedPresenceStatus(qint64 userId, const PresenceStatus &presenceStatus)
{
    m_userSelectedPresenceStatuses.insert(userId, presenceStatus);
    scheduleRefreshByUserId(userId);
}

void PresenceStatusManager::onUserSessionIdSet(TcpConnection *connection)
{
    const UserSession *session = m_server->userSessionPool()->findByUserSessionId(connection->userSessionId());
    if (!session) {
        // The id is a secret of its client: only its length goes to the log.
        qCritical() << "UserSession not found by userSessionId"
                    << "(length" << connection->userSessionId().size() << "bytes)";
        return;
    }
    scheduleRefreshByUserId(session->userId());
}

void PresenceStatusManager::scheduleRefresh(UserSession *userSession)
{
    scheduleRefreshByUserId(userSession->userId());
}

void PresenceStatusManager::scheduleRefreshByUserId(qint64 userId)
{
    if (!m_userIdsToRefreshSet.contains(userId)) {
        m_userIdsToRefreshSet.insert(userId);
        m_userIdsToRefresh.append(userId);
    }
    if (m_isRefreshScheduled)
        return;
    m_isRefreshScheduled = true;
    // On the next turn the change that caused this has run to its end: a session being destroyed has left the
    // pool, a connection going away has left the connection pool. A queued call runs after everything already
    // posted, so the whole turn's changes are in by then.
    QMetaObject::invokeMethod(this, &PresenceStatusManager::refreshScheduledFinalPresenceStatuses,
                              Qt::QueuedConnection);
}

void PresenceStatusManager::refreshScheduledFinalPresenceStatuses()
{
    m_isRefreshScheduled = false;
    const QList<qint64> userIds = std::exchange(m_userIdsToRefresh, {});
    m_userIdsToRefreshSet.clear();

    // Computed now, so a user who changed twice in the turn is published once, with the latest status.
    QList<qint64> changedUserIds;
    QList<PresenceStatus> changedStatuses;
    for (const qint64 userId : userIds) {
        const PresenceStatus presenceStatus = computeFinalPresenceStatus(userId);
        if (presenceStatus == m_finalPresenceStatuses.value(userId, PresenceStatus(PresenceStatus::Offline)))
            continue;
        m_finalPresenceStatuses.insert(userId, presenceStatus);
        changedUserIds.append(userId);
        changedStatuses.append(presenceStatus);
    }
    if (changedUserIds.isEmpty())
        return;

    // Each connection gets one event for the turn, its map holding every changed user it is related to: a
    // burst of logins into a room of n members then costs each member one frame per turn, not one per login.
    // Connections that hear of the same users share one event, encoded once for all of them; in a burst into
    // one room that is nearly every connection.
    const QList<TcpConnectionList> recipients =
        TcpConnectionFinder(m_server).connectionsOfUsersRelatedToEach(changedUserIds);
    QHash<TcpConnection *, QList<qsizetype>> changesByConnection;
    TcpConnectionList connectionsInOrder;
    for (qsizetype i = 0; i < changedUserIds.size(); ++i) {
        for (TcpConnection *connection : recipients.at(i)) {
            QList<qsizetype> &changes = changesByConnection[connection];
            if (changes.isEmpty())
                connectionsInOrder.append(connection);
            changes.append(i);
        }
    }
    QHash<QList<qsizetype>, qsizetype> groupByChanges;
    QList<QList<qsizetype>> groupChanges;
    QList<TcpConnectionList> groupConnections;
    for (TcpConnection *connection : std::as_const(connectionsInOrder)) {
        const QList<qsizetype> &changes = *changesByConnection.constFind(connection);
        qsizetype group = groupByChanges.value(changes, -1);
        if (group < 0) {
            group = groupChanges.size();
            groupByChanges.insert(changes, group);
            groupChanges.append(changes);
            groupConnections.append(TcpConnectionList());
        }
        groupConnections[group].append(connection);
    }
    for (qsizetype g = 0; g < groupChanges.size(); ++g) {
        QMap<qint64, PresenceStatus> presenceStatuses;
        for (const qsizetype i : groupChanges.at(g))
            presenceStatuses.insert(changedUserIds.at(i), changedStatuses.at(i));
        groupConnections.at(g).sendToClients(client_server_protocol::PresenceStatusChangedEvent(presenceStatuses));
    }
}

PresenceStatus PresenceStatusManager::computeFinalPresenceStatus(qint64 userId) const
{
    const QList<UserSession *> sessions = m_server->userSessionPool()->allByUserId(userId);
    if (sessions.isEmpty())
        return PresenceStatus::Offline;

    // A chosen status is shown exactly as chosen while the user is logged in.
    const PresenceStatus selected =
        m_userSelectedPresenceStatuses.value(userId, PresenceStatus(PresenceStatus::Available));
    if (selected != PresenceStatus(PresenceStatus::Available))
        return selected;

    if (isEveryNonWebUserSessionIsIdleOrNoConnections(sessions))
        return PresenceStatus::Away;

    // Listening or talking is a conversation; watching or streaming camera pictures alone is not.
    const UserIntercomSummary summary = IntercomSummaryManager::mergedUserIntercomSummary(userId, sessions);
    if (!summary.roomIdsToReceiveAudioFrom().isEmpty() || !summary.roomIdsToStreamAudioTo().isEmpty())
        return PresenceStatus::BusyMeeting;
    return PresenceStatus::Available;
}

bool PresenceStatusManager::isEveryNonWebUserSessionIsIdleOrNoConnections(
    const QList<UserSession *> &userSessions) const
{
    if (userSessions.isEmpty()) {
        qCritical() << "Must never enter here";
        return false;
    }
    for (const UserSession *session : userSessions) {
        // A web page open is presence enough.
        if (session->clientType() == ClientType(ClientType::Web))
            return false;
        if (session->isIdle())
            continue;
        if (m_server->tcpConnectionPool()->firstByUserSessionId(session->userSessionId()) != nullptr)
            return false;
    }
    return true;
}
