/*
 * Decides whether a requester may create, upload, download, rename, delete or move attachments.
 * Each watcher keeps the ids it was asked about, and determinePermission() looks the objects up in
 * the engine again on every run, so the answer follows their current state. The checks mostly go
 * from existence through room membership and ownership to the room's file permissions, and the
 * first one that fails supplies the refusal text. Two of the decisions are also static functions,
 * which the move watcher combines without creating further watchers.
 */
#include "attachment_permission_watchers.h"

#include "attachment.h"
#include "attachment_engine.h"
#include "effective_permissions_cache.h"
#include "engine.h"
#include "engine_text.h"
#include "message_permission_rules.h"
#include "text_message.h"
#include "text_message_engine.h"
#include "text_message_permission_watchers.h"

using message_permission_rules::isModeratorOrAdmin;
using message_permission_rules::notOwnerOfTextMessageText;

namespace {

// Shared by the upload check and the rename or delete check, so both refuse a stranger's file in
// the same words.
QString notOwnerOfAttachmentText()
{
    return QStringLiteral("The requester user is not the owner of this attachment");
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

CreateAttachmentWithNewTextMessagePermissionWatcher::CreateAttachmentWithNewTextMessagePermissionWatcher(
    qint64 roomId, bool isDiscussion, qint64 requesterUserId, Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_roomId(roomId)
    , m_isDiscussion(isDiscussion)
{
    // Called in this constructor's body and not left to the base class: while the base is being
    // constructed, neither this class's override nor its fields are in place. The same holds for
    // the other watchers here.
    updatePermission();
}

// This form takes no room and no discussion flag. Both are read from the message whenever the
// permission is determined.
CreateAttachmentWithNewTextMessagePermissionWatcher::CreateAttachmentWithNewTextMessagePermissionWatcher(
    qint64 textMessageId, qint64 requesterUserId, Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_textMessageId(textMessageId)
{
    updatePermission();
}

// The clone receives the inputs, not the result, and works out its own permission while being
// constructed.
PermissionWatcher *CreateAttachmentWithNewTextMessagePermissionWatcher::clone(QObject *parent) const
{
    // A message id of zero marks the room form, so this test selects the constructor that matches
    // how the original was made.
    if (m_textMessageId != 0)
        return new CreateAttachmentWithNewTextMessagePermissionWatcher(m_textMessageId, requesterUserId(), engine(),
                                                                       parent);
    return new CreateAttachmentWithNewTextMessagePermissionWatcher(m_roomId, m_isDiscussion, requesterUserId(),
                                                                   engine(), parent);
}

// Both forms end in the same room checks. The message form first replaces the room and the
// discussion flag with those of the message, and only that form has an owner to check.
Permission CreateAttachmentWithNewTextMessagePermissionWatcher::determinePermission() const
{
    const qint64 requester = requesterUserId();
    qint64 roomId = m_roomId;
    bool isDiscussion = m_isDiscussion;
    // Stays null in the room form, which is what switches off the ownership check further down.
    TextMessage textMessage;
    if (m_textMessageId != 0) {
        textMessage = engine()->textMessageEngine()->textMessageByTextMessageId(m_textMessageId);
        if (textMessage.isNull())
            return Permission::denied(EngineText::textMessageNotFound(m_textMessageId));
        roomId = textMessage.roomId();
        isDiscussion = textMessage.isDiscussionTextMessage();
    }
    EffectivePermissionsCache *permissions = effectivePermissions();
    // Membership is tested before ownership, so a requester from outside the room hears about the
    // missing relation and learns nothing about whose message it is.
    if (!permissions->isRoomMember(requester, roomId))
        return Permission::denied(EngineText::userToRoomRelationNotFound(requester, roomId));
    // A message another member has just begun is still his: nobody else fills it with files.
    if (!textMessage.isNull() && textMessage.userId() != requester
        && !isModeratorOrAdmin(permissions, requester, roomId))
        return Permission::denied(notOwnerOfTextMessageText());
    // Moderators and administrators are excused only from ownership above. They still need the
    // right to send files, separately for discussion and ordinary messages.
    return isGranted(permissions->roomPermissions(requester, roomId).canSendFilesIntoRoom(isDiscussion))
        ? Permission::granted()
        : Permission::denied();
}

// ---------------------------------------------------------------------------------------------------------------

CreateAttachmentForExistingTextMessagePermissionWatcher::CreateAttachmentForExistingTextMessagePermissionWatcher(
    qint64 textMessageId, qint64 requesterUserId, Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_textMessageId(textMessageId)
{
    updatePermission();
}

PermissionWatcher *CreateAttachmentForExistingTextMessagePermissionWatcher::clone(QObject *parent) const
{
    return new CreateAttachmentForExistingTextMessagePermissionWatcher(m_textMessageId, requesterUserId(), engine(),
                                                                       parent);
}

// Static and free of watcher state, so that moving an attachment can apply the same rule to its
// destination message. For that reason the permissions cache is obtained from the engine passed
// in.
Permission CreateAttachmentForExistingTextMessagePermissionWatcher::decide(qint64 textMessageId, qint64 requesterUserId,
                                                                           Engine *engine)
{
    const TextMessage textMessage = engine->textMessageEngine()->textMessageByTextMessageId(textMessageId);
    if (textMessage.isNull())
        return Permission::denied(EngineText::textMessageNotFound(textMessageId));
    const qint64 roomId = textMessage.roomId();
    EffectivePermissionsCache *permissions = EffectivePermissionsCache::instance(engine);
    if (!permissions->isRoomMember(requesterUserId, roomId))
        return Permission::denied(EngineText::userToRoomRelationNotFound(requesterUserId, roomId));
    // Comes after the membership test, so an administrator who is not in the room is refused as
    // well. Inside the room this grant skips the ownership, update and file checks below.
    if (isModeratorOrAdmin(permissions, requesterUserId, roomId))
        return Permission::granted();
    if (textMessage.userId() != requesterUserId)
        return Permission::denied(notOwnerOfTextMessageText());
    // Adding a file changes the message, so its author must also be allowed to update it. An
    // author with the file right but without the update right is refused here with this
    // explanation.
    if (!UpdateTextMessagePermissionWatcher::decide(textMessage, std::nullopt, requesterUserId, engine).isGranted())
        return Permission::denied(QStringLiteral("Since there is no permission to update a text message, there is no "
                                                 "permission to add an attachment to it."));
    // Reached only by the message's own author, which is why the permission for files in one's own
    // messages is the one that applies.
    return isGranted(permissions->roomPermissions(requesterUserId, roomId)
                         .canAttachOrDeleteFilesInOwnTextMessages(textMessage.isDiscussionTextMessage()))
        ? Permission::granted()
        : Permission::denied();
}

Permission CreateAttachmentForExistingTextMessagePermissionWatcher::determinePermission() const
{
    return decide(m_textMessageId, requesterUserId(), engine());
}

// ---------------------------------------------------------------------------------------------------------------

UploadAttachmentPermissionWatcher::UploadAttachmentPermissionWatcher(qint64 attachmentId, qint64 requesterUserId,
                                                                     Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_attachmentId(attachmentId)
{
    updatePermission();
}

PermissionWatcher *UploadAttachmentPermissionWatcher::clone(QObject *parent) const
{
    return new UploadAttachmentPermissionWatcher(m_attachmentId, requesterUserId(), engine(), parent);
}

// Looks up the attachment, then the message that holds it, because the sender and the discussion
// flag are taken from the message. The attachment itself supplies the room for the membership
// test.
Permission UploadAttachmentPermissionWatcher::determinePermission() const
{
    const Attachment attachment = engine()->attachmentEngine()->attachmentByAttachmentId(m_attachmentId);
    if (attachment.isNull())
        return Permission::denied(EngineText::attachmentNotFound(m_attachmentId));
    const qint64 requester = requesterUserId();
    const qint64 roomId = attachment.roomId();
    EffectivePermissionsCache *permissions = effectivePermissions();
    // Outside the room nobody has file rights in it; such a requester is refused as for a missing attachment, so
    // that the refusal does not tell which ids exist in rooms he does not belong to.
    if (!permissions->isRoomMember(requester, roomId))
        return Permission::denied(EngineText::attachmentNotFound(m_attachmentId));
    // The message is read only after membership is settled, so its absence is reported to members
    // of the room alone.
    const TextMessage textMessage =
        engine()->textMessageEngine()->textMessageByTextMessageId(attachment.textMessageId());
    if (textMessage.isNull())
        return Permission::denied(EngineText::textMessageNotFound(attachment.textMessageId()));
    // The content of a file is its sender's: other members may not write into it.
    if (textMessage.userId() != requester && !isModeratorOrAdmin(permissions, requester, roomId))
        return Permission::denied(notOwnerOfAttachmentText());
    const bool inDiscussion = textMessage.isDiscussionTextMessage();
    const RoomPermissions room = permissions->roomPermissions(requester, roomId);
    // Either right is enough, since an attachment can be created in two ways: with a new message,
    // which needs the sending right, or on an existing one, which needs the attaching right. A
    // requester with sending granted and attaching denied may therefore still upload. Moderators
    // and administrators need one of the two as well.
    return isGranted(room.canAttachOrDeleteFilesInOwnTextMessages(inDiscussion))
            || isGranted(room.canSendFilesIntoRoom(inDiscussion))
        ? Permission::granted()
        : Permission::denied();
}

// ---------------------------------------------------------------------------------------------------------------

DownloadAttachmentPermissionWatcher::DownloadAttachmentPermissionWatcher(const QList<qint64> &attachmentIds,
                                                                         qint64 requesterUserId, Engine *engine,
                                                                         QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_attachmentIds(attachmentIds)
{
    updatePermission();
}

// Delegates to the list form with a single id, so the permission is determined once, in that
// constructor.
DownloadAttachmentPermissionWatcher::DownloadAttachmentPermissionWatcher(qint64 attachmentId, qint64 requesterUserId,
                                                                         Engine *engine, QObject *parent)
    : DownloadAttachmentPermissionWatcher(QList<qint64>{attachmentId}, requesterUserId, engine, parent)
{
}

PermissionWatcher *DownloadAttachmentPermissionWatcher::clone(QObject *parent) const
{
    return new DownloadAttachmentPermissionWatcher(m_attachmentIds, requesterUserId(), engine(), parent);
}

// All or nothing: every attachment must exist and lie in a room the requester belongs to. With ids
// 5, 6 and 7 where 6 does not exist, the refusal names 6 and 7 is not looked at. An empty list is
// granted. Neither ownership nor the room's file permissions play a part, so any member may
// download.
Permission DownloadAttachmentPermissionWatcher::determinePermission() const
{
    const qint64 requester = requesterUserId();
    AttachmentEngine *attachments = engine()->attachmentEngine();
    EffectivePermissionsCache *permissions = effectivePermissions();
    for (const qint64 attachmentId : m_attachmentIds) {
        const Attachment attachment = attachments->attachmentByAttachmentId(attachmentId);
        if (attachment.isNull())
            return Permission::denied(EngineText::attachmentNotFound(attachmentId));
        // Tested for each attachment separately, because the list may span several rooms.
        if (!permissions->isRoomMember(requester, attachment.roomId()))
            return Permission::denied(EngineText::userToRoomRelationNotFound(requester, attachment.roomId()));
    }
    return Permission::granted();
}

// ---------------------------------------------------------------------------------------------------------------

RenameOrDeleteAttachmentPermissionWatcher::RenameOrDeleteAttachmentPermissionWatcher(qint64 attachmentId,
                                                                                     qint64 requesterUserId,
                                                                                     Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_attachmentId(attachmentId)
{
    updatePermission();
}

PermissionWatcher *RenameOrDeleteAttachmentPermissionWatcher::clone(QObject *parent) const
{
    return new RenameOrDeleteAttachmentPermissionWatcher(m_attachmentId, requesterUserId(), engine(), parent);
}

// Static so that the move watcher can use it for the attachment being taken away. Ownership is
// that of the message holding the file, so a missing message means a refusal even when the
// attachment exists.
Permission RenameOrDeleteAttachmentPermissionWatcher::decide(qint64 attachmentId, qint64 requesterUserId,
                                                             Engine *engine)
{
    const Attachment attachment = engine->attachmentEngine()->attachmentByAttachmentId(attachmentId);
    if (attachment.isNull())
        return Permission::denied(EngineText::attachmentNotFound(attachmentId));
    const TextMessage textMessage = engine->textMessageEngine()->textMessageByTextMessageId(attachment.textMessageId());
    if (textMessage.isNull())
        return Permission::denied(EngineText::textMessageNotFound(attachment.textMessageId()));
    EffectivePermissionsCache *permissions = EffectivePermissionsCache::instance(engine);
    // A moderator or administrator is granted here whoever sent the file and whatever the room's
    // file permissions say.
    if (isModeratorOrAdmin(permissions, requesterUserId, textMessage.roomId()))
        return Permission::granted();
    if (textMessage.userId() != requesterUserId)
        return Permission::denied(notOwnerOfAttachmentText());
    // Only the sender gets this far. Unlike adding a file to an existing message, this does not
    // ask whether the message may be updated.
    return isGranted(permissions->roomPermissions(requesterUserId, attachment.roomId())
                         .canAttachOrDeleteFilesInOwnTextMessages(textMessage.isDiscussionTextMessage()))
        ? Permission::granted()
        : Permission::denied();
}

Permission RenameOrDeleteAttachmentPermissionWatcher::determinePermission() const
{
    return decide(m_attachmentId, requesterUserId(), engine());
}

// ---------------------------------------------------------------------------------------------------------------

MoveAttachmentToAnotherTextMessagePermissionWatcher::MoveAttachmentToAnotherTextMessagePermissionWatcher(
    qint64 attachmentId, qint64 textMessageId, qint64 requesterUserId, Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_attachmentId(attachmentId)
    , m_textMessageId(textMessageId)
{
    updatePermission();
}

PermissionWatcher *MoveAttachmentToAnotherTextMessagePermissionWatcher::clone(QObject *parent) const
{
    return new MoveAttachmentToAnotherTextMessagePermissionWatcher(m_attachmentId, m_textMessageId, requesterUserId(),
                                                                   engine(), parent);
}

// A move counts as taking the file from its present message and adding it to the other one, so the
// requester needs both rights. Someone who may delete the file but does not own the destination
// message, and is no moderator or administrator there, is refused.
Permission MoveAttachmentToAnotherTextMessagePermissionWatcher::determinePermission() const
{
    // The second decision is evaluated only if the first one grants. Just the yes or no of each is
    // used, so the refusal carries no text saying which half failed.
    const bool granted =
        RenameOrDeleteAttachmentPermissionWatcher::decide(m_attachmentId, requesterUserId(), engine()).isGranted()
        && CreateAttachmentForExistingTextMessagePermissionWatcher::decide(m_textMessageId, requesterUserId(), engine())
               .isGranted();
    return granted ? Permission::granted() : Permission::denied();
}
