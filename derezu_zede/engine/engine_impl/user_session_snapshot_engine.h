#pragma once

// The stored snapshots of user sessions that outlive a restart. They are private to the session preserver,
// so nothing here is announced. Every write keeps the rule that a stored snapshot's user exists.

#include "user_session_snapshot.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class UserSessionSnapshotEngine : public QObject
{
public:
    explicit UserSessionSnapshotEngine(QObject *parent)
        : QObject(parent)
    {
    }

    // How many stored snapshots name the user.
    virtual int userSessionSnapshotCountByUserId(qint64 userId) = 0;
    // Every stored snapshot, which are removed: a snapshot serves one restart.
    virtual QList<UserSessionSnapshot> takeAllUserSessionSnapshots() = 0;
    // The stored snapshots become those of the list whose user exists; the others are dropped silently.
    virtual void replaceAllUserSessionSnapshots(const QList<UserSessionSnapshot> &userSessionSnapshots) = 0;
    // Removes the session's stored snapshot, then stores this one when its user exists.
    virtual void createOrReplaceUserSessionSnapshot(const UserSessionSnapshot &userSessionSnapshot) = 0;
    // userSessionId: the session's raw id; an id without a snapshot changes nothing.
    virtual void deleteUserSessionSnapshotByUserSessionId(const QByteArray &userSessionId) = 0;
};
