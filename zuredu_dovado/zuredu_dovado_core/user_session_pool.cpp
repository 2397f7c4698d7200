/*
 * Holds three hash indexes over the same session objects and keeps them in step. Creation fills
 * all three, connects the session's signals and then announces it; the signal from the session's
 * destructor empties them again, so deleting a session anywhere also takes it out of the pool. An
 * end on request is tied to the outcome of the open turn through the commit gate. A closing
 * connection is checked here for being its session's last, and the session is then told.
 */
#include "user_session_pool.h"

#include "commit_gate.h"
#include "data_layer_exception.h"
#include "engine.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"
#include "user_engine.h"
#include "user_session.h"
#include "user_session_snapshot_engine.h"
#include "zuredu_dovado.h"

#include <QPointer>
#include <QSet>

UserSessionPool::UserSessionPool(ZureduDovado *server)
    : QObject(server)
    , m_server(server)
{
    connect(server->tcpConnectionPool(), &TcpConnectionPool::connectionIsAboutToBeDestroyed, this,
            &UserSessionPool::onConnectionIsAboutToBeDestroyed);
}

UserSessionPool::~UserSessionPool()
{
    // This silences the pool's own signals, so the preserver does not hear of these ends and the
    // stored snapshots stay. The sessions' signals are not blocked and still reach the pool's
    // slots.
    blockSignals(true);
    // A copy, because each delete runs onUserSessionIsAboutToBeDestroyed, which removes entries
    // from the hash and would upset a loop over it. The sessions must go here, while the hashes
    // that slot uses still exist.
    const QList<UserSession *> sessions = m_userSessionsByUserSessionId.values();
    for (UserSession *session : sessions)
        delete session;
}

UserSession *UserSessionPool::createUserSession(qint64 userId, const QByteArray &userSessionId,
                                                const ClientType &clientType, const QString &clientDeviceToken,
                                                const QString &voIpDeviceToken,
                                                const QByteArray &pushNotificationEncryptionKey,
                                                bool isClientSignedByProductionCertificate)
{
    auto *session = new UserSession(userId, userSessionId, clientType, clientDeviceToken, voIpDeviceToken,
                                    pushNotificationEncryptionKey, isClientSignedByProductionCertificate, m_server,
                                    this);
    // The id must not be in the pool yet: QHash::insert replaces the value of an equal key, while
    // the multi-hash below would keep both sessions.
    m_userSessionsByUserSessionId.insert(session->userSessionId(), session);
    m_userSessionsByUserSessionIdHash.insert(session->userSessionIdHash(), session);
    m_userSessionsByUserId.insert(userId, session);

    connect(session, &UserSession::isAboutToBeDestroyed, this, &UserSessionPool::onUserSessionIsAboutToBeDestroyed);
    connect(session, &UserSession::idleStateChanged, this, &UserSessionPool::onUserSessionIdleStateChanged);
    connect(session, &UserSession::userIntercomSummaryChanged, this,
            &UserSessionPool::onUserSessionUserIntercomSummaryChanged);
    connect(session, &UserSession::userSessionDiagnosticSettingsChanged, this,
            &UserSessionPool::userSessionDiagnosticSettingsChanged);
    connect(session, &UserSession::udpCryptKeyChanged, this, &UserSessionPool::userSessionUdpCryptKeyChanged);
    connect(session, &UserSession::clientDeviceTokenChanged, this,
            &UserSessionPool::userSessionClientDeviceTokenChanged);
    connect(session, &UserSession::voIpDeviceTokenChanged, this, &UserSessionPool::userSessionVoIpDeviceTokenChanged);
    connect(session, &UserSession::pushNotificationEncryptionKeyChanged, this,
            &UserSessionPool::userSessionPushNotificationEncryptionKeyChanged);
    connect(session, &UserSession::userPushNotificationOptionsChanged, this,
            &UserSessionPool::userPushNotificationOptionsChanged);

    // Last, when the session is indexed and its signals are connected: a listener can find it by
    // id, and changes it makes to the session are relayed.
    emit userSessionCreated(session);
    return session;
}

void UserSessionPool::endUserSessionOnRequest(UserSession *session)
{
    m_server->engine()->userSessionSnapshotEngine()->deleteUserSessionSnapshotByUserSessionId(
        session->userSessionId());
    // From here on findServingByUserSessionId returns null for the session, and
    // UserSessionPreserver::isPreservable is false, which is what keeps both the single and the
    // periodic save from writing back the snapshot deleted above.
    session->markEnding();
    // The outcome may come after the session is gone for another reason; the QPointer is null then
    // and both callbacks do nothing.
    const QPointer<UserSession> guarded = session;
    CommitGate::afterCommit(
        [guarded] {
            // Destruction waits for the event loop, so code still running with this session after
            // the commit does not lose it in mid-call.
            if (guarded)
                guarded->deleteLater();
        },
        [guarded] {
            // The turn was rolled back, so the session serves requests and can be saved again.
            if (guarded)
                guarded->unmarkEnding();
        });
}

UserSession *UserSessionPool::findByUserSessionId(const QByteArray &userSessionId) const
{
    return m_userSessionsByUserSessionId.value(userSessionId, nullptr);
}

UserSession *UserSessionPool::findServingByUserSessionId(const QByteArray &userSessionId) const
{
    UserSession *session = findByUserSessionId(userSessionId);
    return session && !session->isEnding() ? session : nullptr;
}

UserSession *UserSessionPool::findByUserSessionIdHash(const QByteArray &userSessionIdHash) const
{
    return m_userSessionsByUserSessionIdHash.value(userSessionIdHash, nullptr);
}

QList<UserSession *> UserSessionPool::allUserSessions() const
{
    return m_userSessionsByUserSessionIdHash.values();
}

QList<UserSession *> UserSessionPool::allByUserId(qint64 userId) const
{
    // QMultiHash lists the values of one key from the most recently inserted.
    return m_userSessionsByUserId.values(userId);
}

QList<UserSession *> UserSessionPool::allByUserIds(const QList<qint64> &userIds) const
{
    QList<UserSession *> sessions;
    for (qint64 userId : userIds)
        sessions += allByUserId(userId);
    return sessions;
}

QList<UserSession *> UserSessionPool::allByClientType(const ClientType &clientType) const
{
    QList<UserSession *> sessions;
    // There is no index by client type, so this visits every session; the result has the hash's
    // order, which is unspecified.
    for (UserSession *session : m_userSessionsByUserSessionIdHash) {
        if (session->clientType() == clientType)
            sessions.append(session);
    }
    return sessions;
}

QList<UserSession *> UserSessionPool::allByRoomIds(const QList<qint64> &roomIds) const
{
    QList<UserSession *> sessions;
    // Guards against users who share several of the rooms: if user 7 has two sessions and is in
    // both rooms asked for, the loops meet four entries and list two. The list itself keeps the
    // order of first meeting.
    QSet<UserSession *> listed;
    UserEngine *userEngine = m_server->engine()->userEngine();
    for (qint64 roomId : roomIds) {
        for (qint64 userId : userEngine->userIdsByRoomId(roomId)) {
            // QMultiHash keeps entries of equal keys next to each other, so the walk starts at the
            // user's first session and stops at the first other key, without building a list for
            // each user.
            for (auto it = m_userSessionsByUserId.constFind(userId);
                 it != m_userSessionsByUserId.cend() && it.key() == userId; ++it) {
                if (!listed.contains(it.value())) {
                    listed.insert(it.value());
                    sessions.append(it.value());
                }
            }
        }
    }
    return sessions;
}

void UserSessionPool::onUserSessionIsAboutToBeDestroyed(UserSession *userSession)
{
    // Reached from the session's destructor, which no exception may leave: a listener's storage failure is
    // logged, as the event loop logs it elsewhere, and the session leaves the pool all the same.
    try {
        emit userSessionIsAboutToBeDestroyed(userSession);
    } catch (const DataLayerException &exception) {
        qCritical() << exception.toString();
    }
    // Removed only after the signal, so that its listeners can still find the session in the pool.
    m_userSessionsByUserSessionId.remove(userSession->userSessionId());
    m_userSessionsByUserSessionIdHash.remove(userSession->userSessionIdHash());
    // Removes this one pair; the user's other sessions stay listed under the same key.
    m_userSessionsByUserId.remove(userSession->userId(), userSession);
}

void UserSessionPool::onUserSessionIdleStateChanged()
{
    // The session's signal is received without an argument, so sender() tells which session it
    // was. Called directly instead of through a signal, the slot would have no sender and relay
    // null.
    emit userSessionIdleStateChanged(qobject_cast<UserSession *>(sender()));
}

void UserSessionPool::onUserSessionUserIntercomSummaryChanged()
{
    emit userSessionUserIntercomSummaryChanged(qobject_cast<UserSession *>(sender()));
}

void UserSessionPool::onConnectionIsAboutToBeDestroyed(TcpConnection *connection)
{
    if (connection->userSessionId().isEmpty())
        return;
    // The closing connection is still counted, so a size of 1 means it is the last. With two
    // connections, the first to close sees 2 and stops here; the second sees 1 and goes on.
    if (m_server->tcpConnectionPool()->allByUserSessionId(connection->userSessionId()).size() != 1)
        return;
    UserSession *session = findByUserSessionId(connection->userSessionId());
    if (!session)
        return;
    // Listeners hear of it before the session does, because the session's own reaction may be to
    // end.
    emit lastConnectionForUserSessionIsAboutToBeDestroyed(session);
    session->onLastTcpConnectionForThisSessionIsAboutToBeDestroyed();
}
