/*
 * Declares the membership engine over a Storage, with the Engine as facade and parent. Creating,
 * updating, changing and the deletion of a single membership answer an EngineResult, while the
 * deletions by user or by room return nothing to their caller. Changes go out through the
 * engineEvent signal.
 */
#pragma once

#include "user_to_room_relation_engine.h"

class Engine;
class EngineEvent;
class Storage;

namespace engine_impl {

class UserToRoomRelationEngineImpl : public UserToRoomRelationEngine
{
    Q_OBJECT

public:
    // engine: the facade, which is also the parent.
    UserToRoomRelationEngineImpl(Storage *storage, Engine *engine);

    EngineResult<void> createUserToRoomRelation(const UserToRoomRelation &relation) override;
    EngineResult<void> updateUserToRoomRelation(const UserToRoomRelation &relation) override;
    EngineResult<void> changeUserToRoomRelation(qint64 userId, qint64 roomId,
                                                const UserToRoomRelationChange &change) override;
    void deleteUserToRoomRelationsByUserId(qint64 userId) override;
    void deleteUserToRoomRelationsByRoomId(qint64 roomId) override;
    EngineResult<void> deleteUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    QList<qint64> roomIdsByUserId(qint64 userId) override;
    FlatSet<qint64> userIdsByRoomId(qint64 roomId) override;
    FlatSet<qint64> roomMateUserIdsByUserId(qint64 userId) override;
    UserToRoomRelation userToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    UserToRoomRelationSet userToRoomRelationsByRoomIds(const QList<qint64> &roomIds) override;
    UserToRoomRelationSet userToRoomRelationsByUserId(qint64 userId) override;
    UserToRoomRelationSet userToRoomRelationsByRoomId(qint64 roomId) override;
    FlatSet<qint64> moderatorUserIdsByRoomId(qint64 roomId) override;
    UserToRoomRelationSet allUserToRoomRelations() override;

signals:
    // The event travels by reference to its base class. A queued connection would copy it as a
    // plain EngineEvent and lose the derived part that receivers cast to.
    void engineEvent(const EngineEvent &event);

private:
    // Stores the membership over the one that exists and announces it.
    void storeUpdatedUserToRoomRelation(const UserToRoomRelation &relation);
    Storage *m_storage;
    // As the parent, the engine deletes this object from its QObject destructor, when its own
    // Engine part is already gone, so no destructor here may call through this pointer.
    Engine *m_engine;
};

} // namespace engine_impl
