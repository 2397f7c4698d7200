/*
 * Moves sessions into stored snapshots and back. Pool signals lead to single writes, a repeating
 * timer to a replacement of the whole store, and a session's end to a delete; isPreservable
 * decides for both kinds of write. The restore empties the store and recreates sessions through
 * the pool, whose creation signal then stores them again by the same path as any new session.
 */
#include "user_session_preserver.h"

#include "engine.h"
#include "green_timer.h"
#include "user_engine.h"
#include "user_session.h"
#include "user_session_expirer.h"
#include "user_session_pool.h"
#include "user_session_snapshot_engine.h"
#include "zuredu_dovado.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>

UserSessionPreserver::UserSessionPreserver(ZureduDovado *server)
    : QObject(server)
    , m_server(server)
    , m_saveTimer(new GreenTimer(this))
{
    UserSessionPool *pool = server->userSessionPool();
    connect(pool, &UserSessionPool::userSessionCreated, this, &UserSessionPreserver::saveUserSessionSnapshot);
    connect(pool, &UserSessionPool::userSessionClientDeviceTokenChanged, this,
            &UserSessionPreserver::saveUserSessionSnapshot);
    connect(pool, &UserSessionPool::userSessionVoIpDeviceTokenChanged, this,
            &UserSessionPreserver::saveUserSessionSnapshot);
    connect(pool, &UserSessionPool::userSessionPushNotificationEncryptionKeyChanged, this,
            &UserSessionPreserver::saveUserSessionSnapshot);
    connect(pool, &UserSessionPool::userPushNotificationOptionsChanged, this,
            &UserSessionPreserver::saveUserSessionSnapshot);
    connect(pool, &UserSessionPool::userSessionIsAboutToBeDestroyed, this,
            &UserSessionPreserver::deleteUserSessionSnapshot);

    connect(m_saveTimer, &GreenTimer::timeout, this, &UserSessionPreserver::saveAllUserSessionSnapshots);
    m_saveTimer->setInterval(kSaveIntervalMsec);
    m_saveTimer->start();

    // Delayed until the event loop runs, when the server's constructor has also made the watchers
    // that follow this one. It has to come before the first full save, due a minute later, which
    // would replace the stored snapshots with the sessions in memory.
    QTimer::singleShot(0, this, &UserSessionPreserver::restoreUserSessionsFromSnapshots);
}

bool UserSessionPreserver::isPreservable(const UserSession *userSession)
{
    // endUserSessionOnRequest has deleted the snapshot of such a session already; a write now
    // would bring it back.
    if (userSession->isEnding())
        return false;
    const ClientType &clientType = userSession->clientType();
    if (clientType == ClientType(ClientType::Web))
        return true;
    // A mobile session that gets its device token later passes this check from then on, and the
    // token's change signal triggers its first write.
    return clientType.isMobile() && !userSession->clientDeviceToken().isEmpty();
}

UserSessionSnapshot UserSessionPreserver::userSessionSnapshot(const UserSession *userSession)
{
    const UserSessionSnapshotProperties properties(
        userSession->clientType(), userSession->clientDeviceToken(), userSession->deviceTokenForVoIpPush(),
        userSession->pushNotificationEncryptionKey(), userSession->isClientSignedByProductionCertificate(),
        userSession->userPushNotificationOptions());
    // The time comes from the expirer, so a session with an open stream is stored as used at this
    // very moment, and a restore counts its timeout from there.
    return UserSessionSnapshot(userSession->userSessionId(), userSession->userId(), properties,
                               userSession->userSessionExpirer()->lastActivityUtcInMillis());
}

void UserSessionPreserver::saveUserSessionSnapshot(UserSession *userSession)
{
    if (!isPreservable(userSession))
        return;
    m_server->engine()->userSessionSnapshotEngine()->createOrReplaceUserSessionSnapshot(
        userSessionSnapshot(userSession));
}

void UserSessionPreserver::saveAllUserSessionSnapshots()
{
    // None of the connected signals reports mere activity, so this pass is what refreshes the
    // stored last access. Being a full replacement, it also drops snapshots of sessions that are
    // no longer preservable.
    QList<UserSessionSnapshot> snapshots;
    for (const UserSession *userSession : m_server->userSessionPool()->allUserSessions()) {
        if (isPreservable(userSession))
            snapshots.append(userSessionSnapshot(userSession));
    }
    m_server->engine()->userSessionSnapshotEngine()->replaceAllUserSessionSnapshots(snapshots);
}

void UserSessionPreserver::deleteUserSessionSnapshot(UserSession *userSession)
{
    m_server->engine()->userSessionSnapshotEngine()->deleteUserSessionSnapshotByUserSessionId(
        userSession->userSessionId());
}

void UserSessionPreserver::restoreUserSessionsFromSnapshots()
{
    Engine *engine = m_server->engine();
    // The store is empty after this. A session accepted below is written again while
    // createUserSession emits userSessionCreated; a skipped one is not.
    const QList<UserSessionSnapshot> snapshots = engine->userSessionSnapshotEngine()->takeAllUserSessionSnapshots();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    UserSessionPool *pool = m_server->userSessionPool();
    int restoredCount = 0;
    for (const UserSessionSnapshot &snapshot : snapshots) {
        const UserSessionSnapshotProperties &properties = snapshot.properties();
        const qint64 timeout = UserSessionExpirer::expireTimeoutInMillis(properties.clientType(), m_server->config());
        // Here -1 means that the type does not expire. It must be caught before the sum below,
        // which would treat it as a timeout of minus one millisecond.
        if (timeout == -1) {
            qCritical() << "Timeout is not defined, consider the UserSessionSnapshot expired";
            continue;
        }
        // The limit itself still counts as in time: with a last access at 1000000 and a timeout of
        // 600000, the session is restored at 1600000 and dropped at 1600001.
        if (snapshot.lastAccessedByClientUtcMillis() + timeout < now)
            continue;
        // A session lives only for an account that may log in: one deleted, suspended or being deleted since the
        // snapshot was taken gets no session back.
        const User user = engine->userEngine()->userByUserId(snapshot.userId());
        if (user.isNull() || user.status() != UserStatus(UserStatus::Active))
            continue;

        UserSession *userSession = pool->createUserSession(
            snapshot.userId(), snapshot.userSessionId(), properties.clientType(), properties.clientDeviceToken(),
            properties.voIpDeviceToken(), properties.pushNotificationEncryptionKey(),
            properties.isClientSignedByProductionCertificate());
        // createUserSession takes no push options, so the snapshot written during creation does
        // not hold these yet; a later save has to add them.
        userSession->setUserPushNotificationOptions(properties.userPushNotificationOptions());
        ++restoredCount;
    }
    if (restoredCount > 0)
        qDebug() << restoredCount << "UserSession-s restored from UserSessionSnapshot-s.";
}
