/*
 * Decides whether a requester may create, edit or delete a text message, set its issue properties,
 * or create issues and meetings in a room. Each watcher stores its ids, takes its first decision
 * at the end of its constructor, and works out later ones in determinePermission from the engine's
 * current data. Some rules sit in static decide methods or in the two helpers below, so that
 * several watchers share them. Room rights are read from EffectivePermissionsCache for one
 * requester in one room. The order of the checks is part of the behaviour, since it settles which
 * explanation a refusal carries.
 */
#include "text_message_permission_watchers.h"

#include "effective_permissions_cache.h"
#include "engine.h"
#include "engine_text.h"
#include "message_permission_rules.h"
#include "text_message.h"
#include "text_message_engine.h"
#include "user_engine.h"

using message_permission_rules::isModeratorOrAdmin;
using message_permission_rules::notOwnerOfTextMessageText;

namespace {

// The first check of issues and meetings: a message of that type needs the right to create one in the room.
// Empty when the type asks for nothing more.
std::optional<Permission> deniedForType(const TextMessageType &type, qint64 roomId, bool isDiscussion,
                                        qint64 requesterUserId, Engine *engine)
{
    Permission permission = Permission::granted();
    // The thread matters for meetings only: an issue is judged by the room right alone, in a
    // discussion as well. A Regular message keeps the initial grant.
    if (type == TextMessageType::Issue)
        permission = CreateIssuesPermissionWatcher::decide(roomId, requesterUserId, engine);
    else if (type == TextMessageType::Meeting)
        permission = CreateMeetingsPermissionWatcher::decide(roomId, isDiscussion, requesterUserId, engine);
    // Callers read a value as a refusal to pass on unchanged, and an empty result as leave to go
    // on with their next check.
    if (permission.isGranted())
        return std::nullopt;
    return permission;
}

// Moderators and active administrators pass; an author passes while the room lets him edit his messages of
// that thread (a former member no longer can).
Permission decideEditOrDelete(const TextMessage &textMessage, qint64 requesterUserId, Engine *engine)
{
    EffectivePermissionsCache *permissions = EffectivePermissionsCache::instance(engine);
    const qint64 roomId = textMessage.roomId();
    // Asked before authorship, so the room's limits on editing do not bind a moderator or an
    // active administrator. In a room that has closed its main thread, the author of a message is
    // refused while a moderator may still edit it.
    if (isModeratorOrAdmin(permissions, requesterUserId, roomId))
        return Permission::granted();
    if (textMessage.userId() == requesterUserId) {
        // The thread of the message picks the right that counts, so an author can be shut out of
        // discussions and still edit in the main thread.
        const bool inDiscussion = textMessage.isDiscussionTextMessage();
        return PermissionWatcher::isGranted(
                   permissions->roomPermissions(requesterUserId, roomId).canEditOrDeleteOwnTextMessages(inDiscussion))
            ? Permission::granted()
            : Permission::denied();
    }
    // Only somebody who did not write the message gets here, so the text about ownership holds. An
    // author refused by the room has already left above, with an empty explanation.
    return Permission::denied(notOwnerOfTextMessageText());
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

CreateTextMessagePermissionWatcher::CreateTextMessagePermissionWatcher(qint64 roomId, bool isDiscussion,
                                                                       qint64 requesterUserId, Engine *engine,
                                                                       QObject *parent)
    : CreateTextMessagePermissionWatcher(roomId, isDiscussion, TextMessageType::Regular, requesterUserId, engine,
                                         parent)
{
}

CreateTextMessagePermissionWatcher::CreateTextMessagePermissionWatcher(qint64 roomId, bool isDiscussion,
                                                                       const TextMessageType &textMessageType,
                                                                       qint64 requesterUserId, Engine *engine,
                                                                       QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_roomId(roomId)
    , m_isDiscussion(isDiscussion)
    , m_textMessageType(textMessageType)
{
    // Has to be called here and not in the base constructor: there the fields of this class are
    // not set yet, and a virtual call would not reach its determinePermission. A new watcher needs
    // the same call as its last step of construction.
    updatePermission();
}

PermissionWatcher *CreateTextMessagePermissionWatcher::clone(QObject *parent) const
{
    // The clone is built by the normal constructor, so it decides anew on current data and does
    // not take over the stored permission. A field added to the class has to be passed on here
    // too, or clones would decide without it.
    return new CreateTextMessagePermissionWatcher(m_roomId, m_isDiscussion, m_textMessageType, requesterUserId(),
                                                  engine(), parent);
}

Permission CreateTextMessagePermissionWatcher::decide(qint64 roomId, bool isDiscussion,
                                                      const TextMessageType &textMessageType, qint64 requesterUserId,
                                                      Engine *engine)
{
    // An issue or a meeting has to pass this check and the right to send below. A meeting in a
    // discussion of an unknown room is refused here, so it gets the text about discussions and not
    // the plain refusal.
    if (auto denial = deniedForType(textMessageType, roomId, isDiscussion, requesterUserId, engine))
        return *denial;
    // Room and requester are not looked up for existence: for an unknown one the effective
    // permissions hold no right to send, so the refusal comes without a text.
    const RoomPermissions room = EffectivePermissionsCache::instance(engine)->roomPermissions(requesterUserId, roomId);
    return isGranted(room.canSendTextMessages(isDiscussion)) ? Permission::granted() : Permission::denied();
}

Permission CreateTextMessagePermissionWatcher::determinePermission() const
{
    return decide(m_roomId, m_isDiscussion, m_textMessageType, requesterUserId(), engine());
}

// ---------------------------------------------------------------------------------------------------------------

UpdateTextMessagePermissionWatcher::UpdateTextMessagePermissionWatcher(qint64 textMessageId, qint64 requesterUserId,
                                                                       Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_textMessageId(textMessageId)
    , m_textMessageType(TextMessageType::Regular)
    , m_isTextMessageTypeChange(false)
{
    // The Regular stored above does not count in this form, since the flag is false and
    // determinePermission then passes no type. The type alone could not tell the two forms apart,
    // because turning an issue back into Regular is a valid request.
    updatePermission();
}

UpdateTextMessagePermissionWatcher::UpdateTextMessagePermissionWatcher(qint64 textMessageId,
                                                                       const TextMessageType &textMessageType,
                                                                       qint64 requesterUserId, Engine *engine,
                                                                       QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_textMessageId(textMessageId)
    , m_textMessageType(textMessageType)
    , m_isTextMessageTypeChange(true)
{
    updatePermission();
}

PermissionWatcher *UpdateTextMessagePermissionWatcher::clone(QObject *parent) const
{
    // The two forms must stay apart: cloned through the constructor with a type, a plain edit of a
    // Regular message would be refused as a change to the type it already has.
    if (m_isTextMessageTypeChange)
        return new UpdateTextMessagePermissionWatcher(m_textMessageId, m_textMessageType, requesterUserId(), engine(),
                                                      parent);
    return new UpdateTextMessagePermissionWatcher(m_textMessageId, requesterUserId(), engine(), parent);
}

Permission UpdateTextMessagePermissionWatcher::decide(qint64 textMessageId, std::optional<TextMessageType> newType,
                                                      qint64 requesterUserId, Engine *engine)
{
    const TextMessage textMessage = engine->textMessageEngine()->textMessageByTextMessageId(textMessageId);
    // A missing message, also one with a negative id, comes back as a null object. It has to be
    // caught here, because the form below goes straight on to the message's type, room and author.
    if (textMessage.isNull())
        return Permission::denied(EngineText::textMessageNotFound(textMessageId));
    return decide(textMessage, newType, requesterUserId, engine);
}

// Takes a message that is already loaded, so SetIssuePropertyPermissionWatcher can ask the edit
// rules without a second lookup. It does not test for a null message; the caller must have done
// so.
Permission UpdateTextMessagePermissionWatcher::decide(const TextMessage &textMessage,
                                                      std::optional<TextMessageType> newType, qint64 requesterUserId,
                                                      Engine *engine)
{
    if (newType) {
        // Asked before anything else: not even an administrator turns a message into what it already is.
        if (*newType == textMessage.textMessageType())
            return Permission::denied(QStringLiteral("Text message is already has the same text message type"));
        // Both this right and the edit rules must allow a type change. An administrator outside
        // the room may edit the message but holds no right to create issues there, so he is
        // refused here, before ownership is looked at.
        if (auto denial = deniedForType(*newType, textMessage.roomId(), textMessage.isDiscussionTextMessage(),
                                        requesterUserId, engine))
            return *denial;
    }
    return decideEditOrDelete(textMessage, requesterUserId, engine);
}

Permission UpdateTextMessagePermissionWatcher::determinePermission() const
{
    // A type is passed only for a real type change; std::nullopt skips the type checks and leaves
    // the plain edit rules.
    return decide(m_textMessageId,
                  m_isTextMessageTypeChange ? std::optional<TextMessageType>(m_textMessageType) : std::nullopt,
                  requesterUserId(), engine());
}

// ---------------------------------------------------------------------------------------------------------------

DeleteTextMessagePermissionWatcher::DeleteTextMessagePermissionWatcher(qint64 textMessageId, qint64 requesterUserId,
                                                                       Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_textMessageId(textMessageId)
{
    updatePermission();
}

PermissionWatcher *DeleteTextMessagePermissionWatcher::clone(QObject *parent) const
{
    return new DeleteTextMessagePermissionWatcher(m_textMessageId, requesterUserId(), engine(), parent);
}

Permission DeleteTextMessagePermissionWatcher::determinePermission() const
{
    // Only the id is kept and the message is read again for each decision, so a message deleted in
    // the meantime turns the answer into the not found text.
    const TextMessage textMessage = engine()->textMessageEngine()->textMessageByTextMessageId(m_textMessageId);
    if (textMessage.isNull())
        return Permission::denied(EngineText::textMessageNotFound(m_textMessageId));
    // Deleting follows the very rules of a plain edit; a change to them affects both watchers, and
    // the issue properties as well.
    return decideEditOrDelete(textMessage, requesterUserId(), engine());
}

// ---------------------------------------------------------------------------------------------------------------

SetIssuePropertyPermissionWatcher::SetIssuePropertyPermissionWatcher(qint64 textMessageId, qint64 requesterUserId,
                                                                     Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_textMessageId(textMessageId)
{
    updatePermission();
}

PermissionWatcher *SetIssuePropertyPermissionWatcher::clone(QObject *parent) const
{
    return new SetIssuePropertyPermissionWatcher(m_textMessageId, requesterUserId(), engine(), parent);
}

Permission SetIssuePropertyPermissionWatcher::determinePermission() const
{
    const TextMessage textMessage = engine()->textMessageEngine()->textMessageByTextMessageId(m_textMessageId);
    if (textMessage.isNull())
        return Permission::denied(EngineText::textMessageNotFound(m_textMessageId));
    const qint64 requester = requesterUserId();
    // Asked before membership, so that an unknown requester is reported as such and not as a user
    // without a relation to the room.
    if (engine()->userEngine()->userByUserId(requester).isNull())
        return Permission::denied(EngineText::userNotFound(requester));
    const qint64 roomId = textMessage.roomId();
    EffectivePermissionsCache *permissions = effectivePermissions();
    // Binds administrators too: outside the room they may edit a message, but they may not set its
    // issue properties.
    if (!permissions->isRoomMember(requester, roomId))
        return Permission::denied(EngineText::userToRoomRelationNotFound(requester, roomId));

    // The right to a plain edit is enough, and it is asked before the type. A moderator, or an
    // author who may still edit, therefore passes even on a message that is not an issue.
    if (UpdateTextMessagePermissionWatcher::decide(textMessage, std::nullopt, requester, engine()).isGranted())
        return Permission::granted();
    if (textMessage.textMessageType() != TextMessageType::Issue)
        return Permission::denied(QStringLiteral("Issue expected"));
    // Reached when the plain edit was refused, for example for the author in a room that has
    // closed its main thread. Having written the issue or being assigned to it is then enough.
    if (textMessage.userId() == requester || textMessage.properties().issueAssignees().contains(requester))
        return Permission::granted();
    // Left for members with no tie to the issue. The right is read for this requester, so a
    // personal denial stops one member in a room that lets others do it.
    return isGranted(permissions->roomPermissions(requester, roomId).canChangePropertiesOfUnrelatedIssues())
        ? Permission::granted()
        : Permission::denied();
}

// ---------------------------------------------------------------------------------------------------------------

CreateIssuesPermissionWatcher::CreateIssuesPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine,
                                                             QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *CreateIssuesPermissionWatcher::clone(QObject *parent) const
{
    return new CreateIssuesPermissionWatcher(m_roomId, requesterUserId(), engine(), parent);
}

// Also called by deniedForType, so the answer to whether somebody may create issues here is the
// same one that an issue message or a type change gets.
Permission CreateIssuesPermissionWatcher::decide(qint64 roomId, qint64 requesterUserId, Engine *engine)
{
    const RoomPermissions room = EffectivePermissionsCache::instance(engine)->roomPermissions(requesterUserId, roomId);
    return isGranted(room.canCreateIssues()) ? Permission::granted() : Permission::denied();
}

Permission CreateIssuesPermissionWatcher::determinePermission() const
{
    return decide(m_roomId, requesterUserId(), engine());
}

// ---------------------------------------------------------------------------------------------------------------

CreateMeetingsPermissionWatcher::CreateMeetingsPermissionWatcher(qint64 roomId, bool isDiscussion,
                                                                 qint64 requesterUserId, Engine *engine,
                                                                 QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_roomId(roomId)
    , m_isDiscussion(isDiscussion)
{
    updatePermission();
}

PermissionWatcher *CreateMeetingsPermissionWatcher::clone(QObject *parent) const
{
    return new CreateMeetingsPermissionWatcher(m_roomId, m_isDiscussion, requesterUserId(), engine(), parent);
}

Permission CreateMeetingsPermissionWatcher::decide(qint64 roomId, bool isDiscussion, qint64 requesterUserId,
                                                   Engine *engine)
{
    // Comes before any permission is read, so the ban holds whatever the requester's rights are,
    // and its text is given even for an unknown room.
    if (isDiscussion)
        return Permission::denied(QStringLiteral("Creating meetings in discussion is forbidden"));
    // Only the main thread gets this far, which is why the right is asked without naming a thread.
    const RoomPermissions room = EffectivePermissionsCache::instance(engine)->roomPermissions(requesterUserId, roomId);
    return isGranted(room.canCreateMeetings()) ? Permission::granted() : Permission::denied();
}

Permission CreateMeetingsPermissionWatcher::determinePermission() const
{
    return decide(m_roomId, m_isDiscussion, requesterUserId(), engine());
}
