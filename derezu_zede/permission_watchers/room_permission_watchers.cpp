/*
 * Decides who may create, clone, delete, moderate, read, join and leave rooms, one rule per class.
 * Each constructor stores the ids and then calls updatePermission(), which runs that class's
 * determinePermission(); checks return at the first failure, so their order settles which
 * explanation the client reads. The rules for adding and removing members build other watchers as
 * temporaries and use their answers, which keeps the moderation and self-service rules in one
 * place. Nothing is written to the engine here.
 */
#include "room_permission_watchers.h"

#include "engine.h"
#include "engine_text.h"
#include "requester_standing.h"
#include "room_engine.h"
#include "room_engine_events.h"
#include "user_engine.h"
#include "user_to_room_relation_engine.h"

#include <QDebug>

// ---------------------------------------------------------------------------------------------------------------

CreatePrivateRoomPermissionWatcher::CreatePrivateRoomPermissionWatcher(qint64 targetUserId, qint64 requesterUserId,
                                                                       Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_targetUserId(targetUserId)
{
    // Must come after the member initialisers, because the rule reads them. Inside this
    // constructor's body the virtual call already reaches this class's determinePermission(); the
    // same holds for the constructors below.
    updatePermission();
}

// Copies the question, not the answer: the new watcher decides for itself from the data as it is
// now.
PermissionWatcher *CreatePrivateRoomPermissionWatcher::clone(QObject *parent) const
{
    return new CreatePrivateRoomPermissionWatcher(m_targetUserId, requesterUserId(), engine(), parent);
}

// A requester who is missing or not Active needs no check of his own, since his global set is all
// Denied. Only the chat with oneself is refused with a reason; the other refusals read just
// "Permission denied."
Permission CreatePrivateRoomPermissionWatcher::determinePermission() const
{
    if (m_targetUserId == requesterUserId())
        return Permission::denied(QStringLiteral("Private chat with yourself"));
    const GlobalPermissions global = requesterGlobalPermissions();
    if (!isGranted(global.canCreatePrivateRoom()))
        return Permission::denied();
    // With target -1 the answer rests on the global permission alone, and the search for an
    // existing chat, which needs a pair of users, is skipped. With requester 5 and target 8 that
    // search must find nothing.
    if (m_targetUserId == -1)
        return Permission::granted();
    // One private chat per pair of users.
    if (!engine()->roomEngine()->findPrivateRoomByUserIds(requesterUserId(), m_targetUserId).isNull())
        return Permission::denied();
    return Permission::granted();
}

// ---------------------------------------------------------------------------------------------------------------

CreatePublicRoomPermissionWatcher::CreatePublicRoomPermissionWatcher(qint64 requesterUserId, Engine *engine,
                                                                     QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
{
    updatePermission();
}

PermissionWatcher *CreatePublicRoomPermissionWatcher::clone(QObject *parent) const
{
    return new CreatePublicRoomPermissionWatcher(requesterUserId(), engine(), parent);
}

Permission CreatePublicRoomPermissionWatcher::determinePermission() const
{
    const GlobalPermissions global = requesterGlobalPermissions();
    return isGranted(global.canCreatePublicRoom()) ? Permission::granted() : Permission::denied();
}

// ---------------------------------------------------------------------------------------------------------------

// The base class's constructor has already decided once with its own rule; this one decides again with the
// clone rule, and only that decision stays.
ClonePublicRoomPermissionWatcher::ClonePublicRoomPermissionWatcher(qint64 roomId, qint64 requesterUserId,
                                                                   Engine *engine, QObject *parent)
    : CreatePublicRoomPermissionWatcher(requesterUserId, engine, parent)
    , m_roomId(roomId)
{
    // While the base constructor decided, m_roomId was not initialised yet; it was not read,
    // because virtual dispatch stopped at the base's rule.
    updatePermission();
}

PermissionWatcher *ClonePublicRoomPermissionWatcher::clone(QObject *parent) const
{
    return new ClonePublicRoomPermissionWatcher(m_roomId, requesterUserId(), engine(), parent);
}

// The room must be a Public one the requester belongs to before his right to create is asked; an
// administrator gets no exception from membership.
Permission ClonePublicRoomPermissionWatcher::determinePermission() const
{
    const Room room = engine()->roomEngine()->roomByRoomId(m_roomId);
    if (room.isNull())
        return Permission::denied(EngineText::roomNotFound(m_roomId));
    if (room.roomType() != RoomType::Public)
        return Permission::denied(QStringLiteral("Only Public room can be cloned"));
    if (membershipOf(requesterUserId(), m_roomId).isNull())
        return Permission::denied(EngineText::userToRoomRelationNotFound(requesterUserId(), m_roomId));
    // The qualified name calls the base's rule directly; an unqualified call would be virtual,
    // come back here and recurse without end.
    return CreatePublicRoomPermissionWatcher::determinePermission();
}

// ---------------------------------------------------------------------------------------------------------------

DeleteRoomPermissionWatcher::DeleteRoomPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine,
                                                         QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *DeleteRoomPermissionWatcher::clone(QObject *parent) const
{
    return new DeleteRoomPermissionWatcher(m_roomId, requesterUserId(), engine(), parent);
}

// An active administrator is granted before membership is looked up, so he can delete a room he is
// not in, unlike in ModeratePublicRoomPermissionWatcher, where membership comes first. Everybody
// else must be a member, and what a member may do then depends on the room's type.
Permission DeleteRoomPermissionWatcher::determinePermission() const
{
    User requester;
    Room room;
    if (const std::optional<Permission> denial = deniedUnlessActiveRequesterAndRoom(m_roomId, &requester, &room))
        return *denial;
    if (RequesterStanding::isActiveAdmin(requester))
        return Permission::granted();
    const UserToRoomRelation membership = membershipOf(requesterUserId(), m_roomId);
    if (membership.isNull())
        return Permission::denied(EngineText::userToRoomRelationNotFound(requesterUserId(), m_roomId));
    // Either member of a private chat may delete it and clear its history.
    if (room.roomType() == RoomType::Private)
        return Permission::granted();
    if (membership.properties().isModerator())
        return Permission::granted();
    return Permission::denied(QStringLiteral("Unhandled RoomType:") + room.roomType().name());
}

// ---------------------------------------------------------------------------------------------------------------

ModeratePublicRoomPermissionWatcher::ModeratePublicRoomPermissionWatcher(qint64 roomId, qint64 requesterUserId,
                                                                         Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *ModeratePublicRoomPermissionWatcher::clone(QObject *parent) const
{
    return new ModeratePublicRoomPermissionWatcher(m_roomId, requesterUserId(), engine(), parent);
}

// Membership is checked before type and role, so an outsider reads about the missing membership
// whatever the type of the room, and a member of a private chat is refused for its type even if he
// is an administrator. The rules for adding and removing members build on this decision.
Permission ModeratePublicRoomPermissionWatcher::determinePermission() const
{
    User requester;
    Room room;
    if (const std::optional<Permission> denial = deniedUnlessActiveRequesterAndRoom(m_roomId, &requester, &room))
        return *denial;
    // Administrators too moderate only rooms they belong to.
    const UserToRoomRelation membership = membershipOf(requesterUserId(), m_roomId);
    if (membership.isNull())
        return Permission::denied(EngineText::userToRoomRelationNotFound(requesterUserId(), m_roomId));
    if (room.roomType() != RoomType::Public)
        return Permission::denied(QStringLiteral("The meeting room type expected."));
    if (membership.properties().isModerator() || RequesterStanding::isActiveAdmin(requester))
        return Permission::granted();
    return Permission::denied(QStringLiteral("Moderator or admin rights required"));
}

// ---------------------------------------------------------------------------------------------------------------

ReadRoomContentPermissionWatcher::ReadRoomContentPermissionWatcher(qint64 roomId, qint64 requesterUserId,
                                                                   Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *ReadRoomContentPermissionWatcher::clone(QObject *parent) const
{
    return new ReadRoomContentPermissionWatcher(m_roomId, requesterUserId(), engine(), parent);
}

// Membership is the whole rule. Neither the administrator flag nor the room itself is looked at,
// so an administrator outside the room is denied like anybody else, and the explanation names a
// missing membership, not a missing room.
Permission ReadRoomContentPermissionWatcher::determinePermission() const
{
    if (membershipOf(requesterUserId(), m_roomId).isNull())
        return Permission::denied(EngineText::userToRoomRelationNotFound(requesterUserId(), m_roomId));
    return Permission::granted();
}

// ---------------------------------------------------------------------------------------------------------------

SetPublicRoomModeratorPermissionWatcher::SetPublicRoomModeratorPermissionWatcher(qint64 roomId, qint64 targetUserId,
                                                                                 bool isModerator,
                                                                                 qint64 requesterUserId, Engine *engine,
                                                                                 QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_roomId(roomId)
    , m_targetUserId(targetUserId)
    , m_isModerator(isModerator)
{
    updatePermission();
}

PermissionWatcher *SetPublicRoomModeratorPermissionWatcher::clone(QObject *parent) const
{
    return new SetPublicRoomModeratorPermissionWatcher(m_roomId, m_targetUserId, m_isModerator, requesterUserId(),
                                                       engine(), parent);
}

// Checks run from the requester's standing to the room and then to the target; a requester who may
// not set moderators is refused before the target's membership is looked up.
Permission SetPublicRoomModeratorPermissionWatcher::determinePermission() const
{
    // Administrators too must be members.
    const UserToRoomRelation own = membershipOf(requesterUserId(), m_roomId);
    if (own.isNull())
        return Permission::denied(EngineText::userToRoomRelationNotFound(requesterUserId(), m_roomId));
    if (!own.properties().isModerator() && !isRequesterActiveAdmin())
        return Permission::denied(QStringLiteral("Room moderator or Admin privilege required"));
    const Room room = engine()->roomEngine()->roomByRoomId(m_roomId);
    if (room.isNull())
        return Permission::denied(EngineText::roomNotFound(m_roomId));
    if (room.roomType() == RoomType::Private)
        return Permission::denied(QStringLiteral("Cannot set moderator for private room."));
    const UserToRoomRelation target = membershipOf(m_targetUserId, m_roomId);
    if (target.isNull())
        return Permission::denied(EngineText::userToRoomRelationNotFound(m_targetUserId, m_roomId));
    const bool targetIsModerator = target.properties().isModerator();
    // A request that would change nothing is refused, in both directions. Past these two checks
    // the target's flag is the opposite of the wanted one: wanted true means he is no moderator
    // yet, wanted false means he is one now.
    if (targetIsModerator && m_isModerator)
        return Permission::denied(QStringLiteral("The target user is already moderator"));
    if (!targetIsModerator && !m_isModerator)
        return Permission::denied(QStringLiteral("The target user is already not moderator"));
    // Only taking the right away can leave the room without a moderator, so the set is read in
    // this case alone.
    if (!m_isModerator) {
        FlatSet<qint64> moderators = engine()->userToRoomRelationEngine()->moderatorUserIdsByRoomId(m_roomId);
        // Removes from a local set to see who would be left; nothing is stored. Moderators {7}
        // with target 7 leave an empty set and a denial; {7, 9} leave {9} and the request passes.
        // The rule binds a moderator who gives up his own right too.
        moderators.remove(m_targetUserId);
        if (moderators.isEmpty())
            return Permission::denied(QStringLiteral("Cannot disable the last moderator in this room."));
    }
    return Permission::granted();
}

// ---------------------------------------------------------------------------------------------------------------

SetRoomPinnedOrArchivedOrMutedPermissionWatcher::SetRoomPinnedOrArchivedOrMutedPermissionWatcher(qint64 roomId,
                                                                                                 qint64 requesterUserId,
                                                                                                 Engine *engine,
                                                                                                 QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *SetRoomPinnedOrArchivedOrMutedPermissionWatcher::clone(QObject *parent) const
{
    return new SetRoomPinnedOrArchivedOrMutedPermissionWatcher(m_roomId, requesterUserId(), engine(), parent);
}

// The misses go to the log rather than to the client: the request concerns only the member's own view.
Permission SetRoomPinnedOrArchivedOrMutedPermissionWatcher::determinePermission() const
{
    if (engine()->roomEngine()->roomByRoomId(m_roomId).isNull()) {
        qCritical() << EngineText::roomNotFound(m_roomId);
        return Permission::denied();
    }
    if (membershipOf(requesterUserId(), m_roomId).isNull()) {
        qCritical() << EngineText::userToRoomRelationNotFound(requesterUserId(), m_roomId);
        return Permission::denied();
    }
    // Membership is enough: no moderator or administrator right is asked for, and an administrator
    // outside the room has already been denied.
    return Permission::granted();
}

// Narrows the base's habit of deciding on every event to updates of memberships in this room,
// whichever member they concern; other events leave the held decision as it is. A rollback does
// not pass through here: it is connected to updatePermission() directly and still leads to a new
// decision.
void SetRoomPinnedOrArchivedOrMutedPermissionWatcher::onEngineEvent(const EngineEvent &event)
{
    if (event.type() != EngineEventType::UserToRoomRelationUpdated)
        return;
    // The downcast relies on the type check above; on an event of another class it would be
    // undefined behaviour.
    if (static_cast<const UserToRoomRelationUpdatedEngineEvent &>(event).roomId() == m_roomId)
        updatePermission();
}

// ---------------------------------------------------------------------------------------------------------------

CanUserSelfAddToRoomPermissionWatcher::CanUserSelfAddToRoomPermissionWatcher(qint64 roomId, qint64 requesterUserId,
                                                                             Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *CanUserSelfAddToRoomPermissionWatcher::clone(QObject *parent) const
{
    return new CanUserSelfAddToRoomPermissionWatcher(m_roomId, requesterUserId(), engine(), parent);
}

// An active administrator is freed from the room's own setting but not from the type check, so a
// private chat is closed to him too. Whether the requester is already in the room is not asked;
// AddUserToPublicRoomPermissionWatcher checks that for its target.
Permission CanUserSelfAddToRoomPermissionWatcher::determinePermission() const
{
    const Room room = engine()->roomEngine()->roomByRoomId(m_roomId);
    if (room.isNull())
        return Permission::denied(EngineText::roomNotFound(m_roomId));
    if (room.roomType() != RoomType::Public)
        return Permission::denied(QStringLiteral("Only RoomType::Public is allowed"));
    if (isRequesterActiveAdmin())
        return Permission::granted();
    return room.properties().canUserSelfAddToThisRoom() ? Permission::granted() : Permission::denied();
}

// ---------------------------------------------------------------------------------------------------------------

CanUserSelfRemoveFromRoomPermissionWatcher::CanUserSelfRemoveFromRoomPermissionWatcher(qint64 roomId,
                                                                                       qint64 requesterUserId,
                                                                                       Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *CanUserSelfRemoveFromRoomPermissionWatcher::clone(QObject *parent) const
{
    return new CanUserSelfRemoveFromRoomPermissionWatcher(m_roomId, requesterUserId(), engine(), parent);
}

// Says only whether the room lets this requester go, not whether he is in it or how many
// moderators would stay. RemoveUserFromPublicRoomPermissionWatcher checks both before it asks
// here.
Permission CanUserSelfRemoveFromRoomPermissionWatcher::determinePermission() const
{
    const Room room = engine()->roomEngine()->roomByRoomId(m_roomId);
    if (room.isNull())
        return Permission::denied(EngineText::roomNotFound(m_roomId));
    if (room.roomType() != RoomType::Public)
        return Permission::denied(QStringLiteral("Only RoomType::Public is allowed"));
    // A moderator or an active administrator may leave even where the room's setting keeps
    // ordinary members in.
    if (isRoomModerator(m_roomId) || isRequesterActiveAdmin())
        return Permission::granted();
    return room.properties().canUserSelfRemoveFromThisRoom() ? Permission::granted() : Permission::denied();
}

// ---------------------------------------------------------------------------------------------------------------

AddUserToPublicRoomPermissionWatcher::AddUserToPublicRoomPermissionWatcher(qint64 targetUserId, qint64 roomId,
                                                                           qint64 requesterUserId, Engine *engine,
                                                                           bool skipTargetUserCheck, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_targetUserId(targetUserId)
    , m_roomId(roomId)
    , m_skipTargetUserCheck(skipTargetUserCheck)
{
    updatePermission();
}

PermissionWatcher *AddUserToPublicRoomPermissionWatcher::clone(QObject *parent) const
{
    return new AddUserToPublicRoomPermissionWatcher(m_targetUserId, m_roomId, requesterUserId(), engine(),
                                                    m_skipTargetUserCheck, parent);
}

// The first block settles the requester's right, the rest looks at the target and the room. A
// moderator or active administrator in the room passes at once. Administrator 3 outside it fails
// the moderation rule for want of a membership, passes the self-add rule and may then add user 8
// as well as himself. Ordinary user 5 passes only in a room open to joining and with target 5;
// with target 8 he is denied.
Permission AddUserToPublicRoomPermissionWatcher::determinePermission() const
{
    // The inner decisions' explanations are not passed on. A room that lets users join by themselves lets a user
    // add only himself: adding somebody else takes a moderator or an active administrator.
    if (!ModeratePublicRoomPermissionWatcher(m_roomId, requesterUserId(), engine()).permission().isGranted()) {
        // The temporary watcher decides in its constructor and is destroyed at the end of the full
        // expression, its connections to the engine with it, so the answer is read in the same
        // expression.
        if (!CanUserSelfAddToRoomPermissionWatcher(m_roomId, requesterUserId(), engine()).permission().isGranted())
            return Permission::denied();
        if (m_targetUserId != requesterUserId() && !isRequesterActiveAdmin())
            return Permission::denied();
    }
    // With the flag set, the target's existence is not asked, and he is judged only by the
    // membership check below, which wants none to be found.
    if (!m_skipTargetUserCheck && engine()->userEngine()->userByUserId(m_targetUserId).isNull())
        return Permission::denied(QStringLiteral("User is not exists"));
    const Room room = engine()->roomEngine()->roomByRoomId(m_roomId);
    if (room.isNull())
        return Permission::denied(QStringLiteral("Room is not exists"));
    if (room.roomType() != RoomType::Public)
        return Permission::denied(QStringLiteral("RoomType is not Public"));
    if (!membershipOf(m_targetUserId, m_roomId).isNull())
        return Permission::denied(QStringLiteral("User is already in Room"));
    return Permission::granted();
}

// ---------------------------------------------------------------------------------------------------------------

AddUserToPublicRoomsPermissionWatcher::AddUserToPublicRoomsPermissionWatcher(qint64 targetUserId,
                                                                             const QList<qint64> &roomIds,
                                                                             qint64 requesterUserId, Engine *engine,
                                                                             bool skipTargetUserCheck, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_targetUserId(targetUserId)
    , m_roomIds(roomIds)
    , m_skipTargetUserCheck(skipTargetUserCheck)
{
    updatePermission();
}

PermissionWatcher *AddUserToPublicRoomsPermissionWatcher::clone(QObject *parent) const
{
    return new AddUserToPublicRoomsPermissionWatcher(m_targetUserId, m_roomIds, requesterUserId(), engine(),
                                                     m_skipTargetUserCheck, parent);
}

// All or nothing: the first room that refuses decides, and its explanation becomes the whole
// answer. With rooms 4, 5 and 6 where 5 refuses, 6 is not asked. An empty list is granted. Nothing
// is added between the rounds, so a grant for one room does not influence the next.
Permission AddUserToPublicRoomsPermissionWatcher::determinePermission() const
{
    for (qint64 roomId : m_roomIds) {
        const Permission permission = AddUserToPublicRoomPermissionWatcher(m_targetUserId, roomId, requesterUserId(),
                                                                           engine(), m_skipTargetUserCheck)
                                          .permission();
        if (!permission.isGranted())
            return permission;
    }
    return Permission::granted();
}

// ---------------------------------------------------------------------------------------------------------------

RemoveUserFromPublicRoomPermissionWatcher::RemoveUserFromPublicRoomPermissionWatcher(qint64 targetUserId, qint64 roomId,
                                                                                     qint64 requesterUserId,
                                                                                     Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_targetUserId(targetUserId)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *RemoveUserFromPublicRoomPermissionWatcher::clone(QObject *parent) const
{
    return new RemoveUserFromPublicRoomPermissionWatcher(m_targetUserId, m_roomId, requesterUserId(), engine(), parent);
}

// Removing somebody else takes the moderation right, which also requires a Public room; leaving
// skips that and is judged at the end by the self-removal rule. The check for the last moderator
// lies between them and binds both.
Permission RemoveUserFromPublicRoomPermissionWatcher::determinePermission() const
{
    const bool removesHimself = m_targetUserId == requesterUserId();
    if (!removesHimself
        && !ModeratePublicRoomPermissionWatcher(m_roomId, requesterUserId(), engine()).permission().isGranted())
        return Permission::denied();
    // Its absence ends the request, and its flag tells whether the moderators must be counted at
    // all: an ordinary member is not held back by their number. Moderator 7 alone gives size 1,
    // below 2, and a denial; with 9 beside him the size is 2 and the request goes on.
    const UserToRoomRelation target = membershipOf(m_targetUserId, m_roomId);
    if (target.isNull())
        return Permission::denied(EngineText::userToRoomRelationNotFound(m_targetUserId, m_roomId));
    // A public room keeps at least one moderator, also against an administrator leaving it.
    if (target.properties().isModerator()
        && engine()->userToRoomRelationEngine()->moderatorUserIdsByRoomId(m_roomId).size() < 2)
        return Permission::denied(QStringLiteral("Removing last Moderator from Public Room is forbidden"));
    // Comes after the count because the self-removal rule grants a moderator of a Public room
    // without looking at the others: asked alone, it would let the last one go.
    if (removesHimself
        && !CanUserSelfRemoveFromRoomPermissionWatcher(m_roomId, requesterUserId(), engine()).permission().isGranted())
        return Permission::denied();
    return Permission::granted();
}
