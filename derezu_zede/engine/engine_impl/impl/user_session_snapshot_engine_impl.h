#pragma once

#include "user_session_snapshot_engine.h"

class Engine;
class EngineEvent;
class Storage;

namespace engine_impl {

// Reaches the database on every call: the storage cache does not hold the snapshots.
class UserSessionSnapshotEngineImpl : public UserSessionSnapshotEngine
{
    Q_OBJECT

public:
    // engine: the facade, which is also the parent.
    UserSessionSnapshotEngineImpl(Storage *storage, Engine *engine);

    int userSessionSnapshotCountByUserId(qint64 userId) override;
    QList<UserSessionSnapshot> takeAllUserSessionSnapshots() override;
    void replaceAllUserSessionSnapshots(const QList<UserSessionSnapshot> &userSessionSnapshots) override;
    void createOrReplaceUserSessionSnapshot(const UserSessionSnapshot &userSessionSnapshot) override;
    void deleteUserSessionSnapshotByUserSessionId(const QByteArray &userSessionId) override;

signals:
    // Never emitted: snapshots are not announced.
    void engineEvent(const EngineEvent &event);

private:
    Storage *m_storage;
    Engine *m_engine;
};

} // namespace engine_impl
