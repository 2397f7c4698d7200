/*
 * Stores the snapshots of users' sessions and hands them back, as a thin layer over the DAO that
 * keeps no copy of its own. Taking the snapshots also empties the store, so each is handed out
 * once. Both ways of writing remove the old entries first and insert a snapshot only when its user
 * exists.
 */
#include "user_session_snapshot_engine_impl.h"

#include "engine.h"
#include "flat_set.h"
#include "storage.h"
#include "user_dao.h"
#include "user_session_snapshot_dao.h"

#include <algorithm>

namespace engine_impl {

UserSessionSnapshotEngineImpl::UserSessionSnapshotEngineImpl(Storage *storage, Engine *engine)
    : UserSessionSnapshotEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
}

// Loads every snapshot and counts in memory, so the cost grows with all sessions stored, not with
// this user's.
int UserSessionSnapshotEngineImpl::userSessionSnapshotCountByUserId(qint64 userId)
{
    const QList<UserSessionSnapshot> snapshots = m_storage->userSessionSnapshotDao()->selectAllUserSessionSnapshots();
    return static_cast<int>(std::count_if(snapshots.cbegin(), snapshots.cend(),
                                          [userId](const UserSessionSnapshot &s) { return s.userId() == userId; }));
}

QList<UserSessionSnapshot> UserSessionSnapshotEngineImpl::takeAllUserSessionSnapshots()
{
    UserSessionSnapshotDao *dao = m_storage->userSessionSnapshotDao();
    const QList<UserSessionSnapshot> snapshots = dao->selectAllUserSessionSnapshots();
    // Must follow the select, which is the only copy left after this.
    dao->deleteAllUserSessionSnapshots();
    return snapshots;
}

// The list becomes the entire content: an empty one leaves nothing stored.
void UserSessionSnapshotEngineImpl::replaceAllUserSessionSnapshots(
    const QList<UserSessionSnapshot> &userSessionSnapshots)
{
    UserSessionSnapshotDao *dao = m_storage->userSessionSnapshotDao();
    dao->deleteAllUserSessionSnapshots();

    QList<qint64> ids;
    const QList<User> users = m_storage->userDao()->selectAllUsers();
    ids.reserve(users.size());
    for (const User &user : users)
        ids.append(user.userId());
    // One query for all users and a set to look them up in, instead of a query for each snapshot.
    const FlatSet<qint64> userIds(ids);

    for (const UserSessionSnapshot &snapshot : userSessionSnapshots) {
        // A snapshot whose user is gone is skipped without an error, and the rest are still
        // stored.
        if (userIds.contains(snapshot.userId()))
            dao->insertUserSessionSnapshot(snapshot);
    }
}

void UserSessionSnapshotEngineImpl::createOrReplaceUserSessionSnapshot(const UserSessionSnapshot &userSessionSnapshot)
{
    UserSessionSnapshotDao *dao = m_storage->userSessionSnapshotDao();
    // Removed first in any case, so the snapshot of a deleted user's session goes as well.
    dao->deleteUserSessionSnapshotByUserSessionId(userSessionSnapshot.userSessionId());
    if (!m_storage->userDao()->selectUserByUserId(userSessionSnapshot.userId()).isNull())
        dao->insertUserSessionSnapshot(userSessionSnapshot);
}

void UserSessionSnapshotEngineImpl::deleteUserSessionSnapshotByUserSessionId(const QByteArray &userSessionId)
{
    m_storage->userSessionSnapshotDao()->deleteUserSessionSnapshotByUserSessionId(userSessionId);
}

} // namespace engine_impl
