/*
 * Decides whether a user may call, share a screen, send a nudge or use a room's intercom, from the
 * settled room permissions kept by EffectivePermissionsCache. The single-field watchers hand a
 * pointer to one RoomPermissions getter to their shared base, which reads that one state and
 * decides in its constructor. The call watcher needs two states of the requester and, outside
 * public rooms, the same two of the other members. Clones are built from the stored ids and so
 * reach their own decision.
 */
#include "call_media_permission_watchers.h"

#include "effective_permissions_cache.h"
#include "engine.h"
#include "room.h"
#include "room_engine.h"
#include "user_to_room_relation_engine.h"

namespace {

// Both states must be granted: listening Granted with talking Denied fails. The requester and the
// other members are held to this same test.
bool canListenAndTalk(const RoomPermissions &permissions)
{
    return PermissionWatcher::isGranted(permissions.canIntercomListen())
        && PermissionWatcher::isGranted(permissions.canIntercomTalk());
}

} // namespace

// ---- RoomPermissionFieldWatcher ----

RoomPermissionFieldWatcher::RoomPermissionFieldWatcher(qint64 roomId, Field field, qint64 requesterUserId,
                                                       Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_roomId(roomId)
    , m_field(field)
{
    // Runs after m_roomId and m_field are set, as determinePermission() reads both. A virtual call
    // made from here ends in this class's override, not in a subclass's, so a subclass cannot
    // refine the rule for this first decision.
    updatePermission();
}

bool RoomPermissionFieldWatcher::isFieldGranted(EffectivePermissionsCache *effectivePermissions, qint64 userId,
                                                qint64 roomId, Field field)
{
    // The getter returns a reference into the temporary permission set, which lives until the end
    // of this expression. Keep the test in the same expression; a reference stored for later would
    // dangle.
    return isGranted((effectivePermissions->roomPermissions(userId, roomId).*field)());
}

Permission RoomPermissionFieldWatcher::determinePermission() const
{
    if (isFieldGranted(effectivePermissions(), requesterUserId(), m_roomId, m_field))
        return Permission::granted();
    return Permission::denied();
}

// ---- CanCallPermissionWatcher ----

CanCallPermissionWatcher::CanCallPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine,
                                                   QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *CanCallPermissionWatcher::clone(QObject *parent) const
{
    return new CanCallPermissionWatcher(m_roomId, requesterUserId(), engine(), parent);
}

Permission CanCallPermissionWatcher::determinePermission() const
{
    // Non-members, unknown rooms and inactive users hold no permissions, so they stop here before
    // the room is read.
    if (!canListenAndTalk(requesterRoomPermissions(m_roomId)))
        return Permission::denied();
    const Room room = engine()->roomEngine()->roomByRoomId(m_roomId);
    if (room.isNull())
        return Permission::denied();
    if (room.roomType() == RoomType::Public)
        return Permission::granted();
    // In a private chat a call nobody else may hear or answer is refused before it rings.
    const FlatSet<qint64> memberIds = engine()->userToRoomRelationEngine()->userIdsByRoomId(m_roomId);
    // Members of a private chat who are Active and not administrators share the server's basic
    // private set. The loop therefore refuses when another member is not Active, or when an
    // administrator calls someone whom that set denies. Example: administrator 7 passes the first
    // test, member 8 has talking Denied, so 7 may not call.
    for (const qint64 memberId : memberIds) {
        if (memberId != requesterUserId()
            && !canListenAndTalk(effectivePermissions()->roomPermissions(memberId, m_roomId)))
            return Permission::denied();
    }
    return Permission::granted();
}

// ---- The single-field watchers ----

ShareScreenPermissionWatcher::ShareScreenPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine,
                                                           QObject *parent)
    : RoomPermissionFieldWatcher(roomId, field, requesterUserId, engine, parent)
{
}

// Passes the ids on instead of copying the decision, so the clone asks the cache again.
PermissionWatcher *ShareScreenPermissionWatcher::clone(QObject *parent) const
{
    return new ShareScreenPermissionWatcher(roomId(), requesterUserId(), engine(), parent);
}

// Here field is the static constant of this class, so it can be passed on before the object itself
// is built.
CanSendNudgePermissionWatcher::CanSendNudgePermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine,
                                                             QObject *parent)
    : RoomPermissionFieldWatcher(roomId, field, requesterUserId, engine, parent)
{
}

PermissionWatcher *CanSendNudgePermissionWatcher::clone(QObject *parent) const
{
    return new CanSendNudgePermissionWatcher(roomId(), requesterUserId(), engine(), parent);
}

IntercomListenPermissionWatcher::IntercomListenPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine,
                                                                 QObject *parent)
    : RoomPermissionFieldWatcher(roomId, field, requesterUserId, engine, parent)
{
}

PermissionWatcher *IntercomListenPermissionWatcher::clone(QObject *parent) const
{
    return new IntercomListenPermissionWatcher(roomId(), requesterUserId(), engine(), parent);
}

IntercomTalkPermissionWatcher::IntercomTalkPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine,
                                                             QObject *parent)
    : RoomPermissionFieldWatcher(roomId, field, requesterUserId, engine, parent)
{
}

PermissionWatcher *IntercomTalkPermissionWatcher::clone(QObject *parent) const
{
    return new IntercomTalkPermissionWatcher(roomId(), requesterUserId(), engine(), parent);
}

// The body stays empty because the base constructor has already decided.
IntercomWatchVideoPermissionWatcher::IntercomWatchVideoPermissionWatcher(qint64 roomId, qint64 requesterUserId,
                                                                         Engine *engine, QObject *parent)
    : RoomPermissionFieldWatcher(roomId, field, requesterUserId, engine, parent)
{
}

PermissionWatcher *IntercomWatchVideoPermissionWatcher::clone(QObject *parent) const
{
    return new IntercomWatchVideoPermissionWatcher(roomId(), requesterUserId(), engine(), parent);
}

IntercomStreamVideoPermissionWatcher::IntercomStreamVideoPermissionWatcher(qint64 roomId, qint64 requesterUserId,
                                                                           Engine *engine, QObject *parent)
    : RoomPermissionFieldWatcher(roomId, field, requesterUserId, engine, parent)
{
}

PermissionWatcher *IntercomStreamVideoPermissionWatcher::clone(QObject *parent) const
{
    return new IntercomStreamVideoPermissionWatcher(roomId(), requesterUserId(), engine(), parent);
}
