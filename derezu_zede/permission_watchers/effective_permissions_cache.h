#pragma once

// The settled permissions of users, derived once and kept until an engine event changes what they rest on: a
// change of the user, of the room, of the membership or of the server's basic permission sets drops exactly
// the answers it touches. A check then costs a hash lookup or two instead of reading three rows and decoding
// the server's basic sets. It follows the turn's own writes, which are not yet committed (a check later in the
// turn must see them), and forgets everything when a turn is rolled back.
//
// Only existing users and memberships are kept, so ids sent by clients cannot grow it: asking about a room
// one is not a member of reads the membership through the storage cache each time.
//
// One cache per engine, its child, created on the first call of instance(). It must hear an engine event
// before any listener that asks for permissions while handling that event: every permission watcher makes
// sure of it by fetching the cache before it connects, and a component that connects to the engine's events
// before any watcher exists and asks inside its handler calls instance() before it connects.
//
// Main thread only.

#include "global_permissions.h"
#include "room_permissions.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QtGlobal>

#include <optional>

class Engine;
class EngineEvent;

class EffectivePermissionsCache : public QObject
{
    Q_OBJECT

public:
    // The engine's cache, created on the first call.
    static EffectivePermissionsCache *instance(Engine *engine);
    ~EffectivePermissionsCache() override;

    GlobalPermissions globalPermissions(qint64 userId);
    RoomPermissions roomPermissions(qint64 userId, qint64 roomId);
    // An existing, Active user with the administrator flag.
    bool isActiveAdmin(qint64 userId);
    // Whether the membership exists and carries the moderator flag.
    bool isRoomModerator(qint64 userId, qint64 roomId);
    // Whether the membership exists (the user and the room need not be checked by the caller).
    bool isRoomMember(qint64 userId, qint64 roomId);

    // Kept entries, for tests that show what an event drops.
    int keptUserCount() const { return int(m_users.size()); }
    int keptMembershipCount(qint64 userId) const;

private:
    struct MembershipEntry {
        bool isModerator = false;
        RoomPermissions permissions;
    };
    struct UserEntry {
        bool isActiveAdmin = false;
        // Derived on first use; dropped alone when only the user's profile changes.
        std::optional<GlobalPermissions> globalPermissions;
        QHash<qint64, MembershipEntry> memberships;
    };

    explicit EffectivePermissionsCache(Engine *engine);

    void onEngineEvent(const EngineEvent &event);
    // Null when the user does not exist.
    UserEntry *userEntry(qint64 userId);
    // Null when the user, the room or the membership does not exist.
    const MembershipEntry *membershipEntry(qint64 userId, qint64 roomId);
    void dropRoom(qint64 roomId);
    void dropAll();

    const GlobalPermissions &basicGlobalPermissions();
    const RoomPermissions &basicPublicRoomPermissions();
    const RoomPermissions &basicPrivateRoomPermissions();

    Engine *m_engine;
    QHash<qint64, UserEntry> m_users;
    // Room id -> the users with a kept membership entry of that room (some may have been dropped since).
    QHash<qint64, QSet<qint64>> m_userIdsByRoomId;
    std::optional<GlobalPermissions> m_basicGlobalPermissions;
    std::optional<RoomPermissions> m_basicPublicRoomPermissions;
    std::optional<RoomPermissions> m_basicPrivateRoomPermissions;
};
