#pragma once

// The base of every permission watcher. A watcher answers one question for one requesting user, whether he may
// perform one operation on the entities the watcher names, from the engine's current data. It decides once when
// it is built; while it lives it decides again after every engine event of the turn (it follows the turn's own
// writes) and after a rollback, and signals changed() when the answer differs (in its grant or in its explanation).
//
// The request path builds a watcher without a parent, reads permission() and deletes it. A concrete watcher:
//
//     class XPermissionWatcher : public PermissionWatcher
//     {
//     public:
//         XPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine, QObject *parent = nullptr)
//             : PermissionWatcher(requesterUserId, engine, parent), m_roomId(roomId)
//         {
//             updatePermission();
//         }
//         PermissionWatcher *clone(QObject *parent) const override
//         {
//             return new XPermissionWatcher(m_roomId, requesterUserId(), engine(), parent);
//         }
//
//     protected:
//         Permission determinePermission() const override;
//
//     private:
//         qint64 m_roomId;
//     };
//
// Subclasses carry no meta-object of their own: they share the base's and its one signal.
//
// Main thread only, like the engine.

#include "permission.h"

#include "global_permissions.h"
#include "room_permissions.h"

#include <QObject>
#include <QtGlobal>

#include <optional>

class EffectivePermissionsCache;
class Engine;
class EngineEvent;
class Room;
class User;
class UserToRoomRelation;

class PermissionWatcher : public QObject
{
    Q_OBJECT

public:
    ~PermissionWatcher() override;

    // A watcher of the same class over the same requester, engine and entities, owned by parent and already
    // decided.
    virtual PermissionWatcher *clone(QObject *parent) const = 0;

    // The current decision.
    Permission permission() const { return m_permission; }

    qint64 requesterUserId() const { return m_requesterUserId; }
    Engine *engine() const { return m_engine; }

    // Whether a settled permission state grants.
    static bool isGranted(const PermissionState &state);

signals:
    void changed();

protected:
    // Stores the requester and the engine and starts listening to the engine's events; the decision stays
    // denied without an explanation until the concrete constructor calls updatePermission().
    PermissionWatcher(qint64 requesterUserId, Engine *engine, QObject *parent);

    // The rule. The base has none: it logs "Implement me in subclass" and denies.
    virtual Permission determinePermission() const;
    // Decides again on every event; a watcher whose rule concerns only some events may filter them here.
    virtual void onEngineEvent(const EngineEvent &event);

    // Decides and signals changed() when the decision differs from the one held.
    void updatePermission();

    // An administrator who is Active; a suspended administrator or one whose deletion runs is not.
    bool isRequesterActiveAdmin() const;
    // The start of the rules about an Active requester acting on an existing room: the denial for a requester
    // who is missing, then for one who is not Active, then for a missing room; nothing when all is there, with
    // requester and room read.
    std::optional<Permission> deniedUnlessActiveRequesterAndRoom(qint64 roomId, User *requester, Room *room) const;
    // The user's membership of the room; the null membership when he is not in it.
    UserToRoomRelation membershipOf(qint64 userId, qint64 roomId) const;
    // Whether the requester is a moderator of the room; false (without a log line: outside users may ask about
    // any room) when he is not a member of it.
    bool isRoomModerator(qint64 roomId) const;

    // The requester's settled permissions, from the cache kept beside the engine.
    GlobalPermissions requesterGlobalPermissions() const;
    RoomPermissions requesterRoomPermissions(qint64 roomId) const;
    // The cache itself, for rules that ask about other users than the requester.
    EffectivePermissionsCache *effectivePermissions() const { return m_effectivePermissions; }

private:
    qint64 m_requesterUserId;
    Engine *m_engine;
    EffectivePermissionsCache *m_effectivePermissions;
    Permission m_permission;
};
