#pragma once

#include "user_session_snapshot.h"

#include <QByteArray>
#include <QList>

// The USER_SESSION_SNAPSHOT table: the user sessions that survive a restart.
class UserSessionSnapshotDao
{
public:
    virtual ~UserSessionSnapshotDao() = default;

    virtual QList<UserSessionSnapshot> selectAllUserSessionSnapshots() = 0;
    // A plain insert: a session id already stored is an error.
    virtual void insertUserSessionSnapshot(const UserSessionSnapshot &snapshot) = 0;
    // sessionId: the raw session id bytes.
    virtual void deleteUserSessionSnapshotByUserSessionId(const QByteArray &sessionId) = 0;
    virtual void deleteAllUserSessionSnapshots() = 0;
};
