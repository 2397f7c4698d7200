/*
 * Turns requests about a user's membership of a room into calls on the user-to-room relation
 * engine, and the engine's results into responses. Additions and removals call the engine
 * directly, while the handlers that set a permission or flag go through changeMembership with a
 * lambda that edits the properties. Two helpers read the results: isAddRefused for additions,
 * isMembershipMissing for removals and changes. The archived, pinned and muted flags are changed
 * for m_userId, the other memberships for the user named in the request.
 */
#include "room/membership_handlers.h"

#include "engine.h"
#include "engine_text.h"
#include "user_to_room_relation_engine.h"
#include "zuredu_dovado.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// Whether the refusal is the absence of the user's membership of the room; then it is the handler's to answer,
// unlogged. Any other refusal is logged.
bool isMembershipMissing(const EngineResult<void> &result, qint64 roomId)
{
    // Both the reason and the room id must match: for room 7, a not-found refusal that carries id
    // 7 gives true, one that carries another id is logged and gives false. A successful result
    // takes this branch too, so false also covers success.
    if (result.refusal().reason() != EngineRefusal::Reason::UserToRoomRelationNotFound
        || result.refusal().entityId() != roomId) {
        result.refusal().log();
        return false;
    }
    return true;
}

// Whether adding a member was refused (and logged). A membership that exists meanwhile stays as it is: the user
// is a member, as asked, and that refusal is no fault.
bool isAddRefused(const EngineResult<void> &result)
{
    // This test must come before logIfRefused, which would otherwise log the existing membership
    // and report it as a refusal.
    if (result.refusal().reason() == EngineRefusal::Reason::AlreadyExists)
        return false;
    return result.logIfRefused();
}

// The membership with one change, or the error of its absence.
template <class Response, class Change>
Response *changeMembership(Engine *engine, quint32 requestId, qint64 userId, qint64 roomId, Change change)
{
    // The callback captures by reference, so it is valid only while this call runs.
    const EngineResult<void> changed = engine->userToRoomRelationEngine()->changeUserToRoomRelation(
        userId, roomId, [&](const UserToRoomRelation &relation) {
            // The edit works on a copy of the stored properties, so whatever the change does not
            // touch keeps its value.
            UserToRoomRelationProperties properties = relation.properties();
            change(properties);
            // The optional is filled even when the new value equals the old one, unlike in
            // setRoomFlag, which returns nullopt then.
            return std::optional<UserToRoomRelationProperties>(properties);
        });
    if (isMembershipMissing(changed, roomId))
        return new Response(requestId, ResponseError(EngineText::userToRoomRelationNotFound(userId, roomId)));
    // A default ResponseError stands for success.
    return new Response(requestId, ResponseError());
}

} // namespace

Response *AddUserToPublicRoomRequestHandler::handle()
{
    // Who may add whom, the row's rule has decided.
    EngineResult<void> added = m_server->engine()->userToRoomRelationEngine()->createUserToRoomRelation(
        UserToRoomRelation(m_request.userId(), m_request.roomId(), UserToRoomRelationProperties()));
    if (!isAddRefused(added))
        return new AddUserToPublicRoomResponse(m_request.requestId(), ResponseError());
    return new AddUserToPublicRoomResponse(m_request.requestId(), ResponseError(added.refusal().text()));
}

// Adds one user to several rooms, one engine call per room, and stops at the first real refusal.
// If two rooms succeed and the third is refused, the answer carries the third's error and no list
// of the first two.
Response *AddUserToPublicRoomsRequestHandler::handle()
{
    UserToRoomRelationEngine *relations = m_server->engine()->userToRoomRelationEngine();
    QList<qint64> addedRoomIds;
    addedRoomIds.reserve(m_request.roomIds().size());
    for (qint64 roomId : m_request.roomIds()) {
        const EngineResult<void> added = relations->createUserToRoomRelation(
            UserToRoomRelation(m_request.userId(), roomId, UserToRoomRelationProperties()));
        // The rooms before it keep their new member; the members hear of them as ever.
        if (isAddRefused(added))
            return new AddUserToPublicRoomsResponse(m_request.requestId(), ResponseError(added.refusal().text()));
        // Rooms the user already belonged to are listed as well, since isAddRefused returns false
        // for them.
        addedRoomIds.append(roomId);
    }
    return new AddUserToPublicRoomsResponse(m_request.requestId(), ResponseError(), addedRoomIds);
}

Response *RemoveUserFromPublicRoomRequestHandler::handle()
{
    const EngineResult<void> removed =
        m_server->engine()->userToRoomRelationEngine()->deleteUserToRoomRelationByUserIdAndRoomId(m_request.userId(),
                                                                                                  m_request.roomId());
    // An absent membership gets this handler's own wording instead of the EngineText used by
    // changeMembership.
    if (isMembershipMissing(removed, m_request.roomId())) {
        return new RemoveUserFromPublicRoomResponse(m_request.requestId(),
                                                    ResponseError(QStringLiteral("User already removed from room")));
    }
    return new RemoveUserFromPublicRoomResponse(m_request.requestId(), ResponseError());
}

Response *SetPersonalRoomPermissionsRequestHandler::handle()
{
    // The permission check looks only at the requester; this lookup is the one test of the target.
    return changeMembership<SetPersonalRoomPermissionsResponse>(
        m_server->engine(), m_request.requestId(), m_request.userId(), m_request.roomId(),
        [this](UserToRoomRelationProperties &properties) {
            properties.setPersonalRoomPermissions(m_request.personalRoomPermissions());
        });
}

Response *SetPublicRoomModeratorRequestHandler::handle()
{
    // The member changed is the request's target user, not the requester.
    return changeMembership<SetPublicRoomModeratorResponse>(
        m_server->engine(), m_request.requestId(), m_request.targetUserId(), m_request.roomId(),
        [this](UserToRoomRelationProperties &properties) { properties.setIsModerator(m_request.isModerator()); });
}

Response *SetRoomArchivedRequestHandler::handle()
{
    return changeMembership<SetRoomArchivedResponse>(m_server->engine(), m_request.requestId(), m_userId,
                                                     m_request.roomId(),
                                                     [this](UserToRoomRelationProperties &properties) {
                                                         properties.setIsArchived(m_request.isRoomArchived());
                                                         // Both setters edit the same copy, which reaches the
                                                         // engine as one change. A pinned room ends archived
                                                         // and unpinned for a request value of true, and
                                                         // neither for false.
                                                         properties.setIsPinned(false);
                                                     });
}

Response *SetRoomPinnedRequestHandler::handle()
{
    return changeMembership<SetRoomPinnedResponse>(m_server->engine(), m_request.requestId(), m_userId,
                                                   m_request.roomId(),
                                                   [this](UserToRoomRelationProperties &properties) {
                                                       properties.setIsPinned(m_request.isRoomPinned());
                                                       // The mirror of archiving: an archived room ends
                                                       // pinned and unarchived for true, and neither for
                                                       // false.
                                                       properties.setIsArchived(false);
                                                   });
}

Response *SetRoomNotificationsMutedRequestHandler::handle()
{
    return changeMembership<SetRoomNotificationsMutedResponse>(
        m_server->engine(), m_request.requestId(), m_userId, m_request.roomId(),
        [this](UserToRoomRelationProperties &properties) {
            // Muting is independent of the other two flags, so an archived or pinned room stays
            // so.
            properties.setIsNotificationsMuted(m_request.isRoomNotificationsMuted());
        });
}

} // namespace network_message_processor_impl
