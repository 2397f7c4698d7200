/*
 * Changes attachments in three steps: read the rows the change depends on, write through the
 * storage's DAOs, then emit engineEvent. A refused change returns before the write, so it leaves
 * neither a changed row nor an event; moveAttachmentToAnotherTextMessage hands its refusal to the
 * caller, while the other changing methods log theirs at once. An attachment's room has to be that
 * of its text message, which is either checked or taken from the message. The reading methods ask
 * the DAO on each call and keep nothing in the engine.
 */
#include "attachment_engine_impl.h"

#include "attachment_dao.h"
#include "attachment_download_task_dao.h"
#include "attachment_engine_events.h"
#include "attachment_upload_task_dao.h"
#include "engine.h"
#include "engine_text.h"
#include "storage.h"
#include "text_message_dao.h"

#include <QDateTime>
#include <QDebug>

namespace engine_impl {

namespace {

// Rebuilds the whole attachment through its constructor, so the argument order matters: the two
// times at the end are easy to swap unnoticed. The creation time is carried over.
Attachment withState(const Attachment &attachment, const AttachmentState &attachmentState, qint64 lastModifiedUtcMillis)
{
    return Attachment(attachment.attachmentId(), attachment.textMessageId(), attachment.roomId(), attachmentState,
                      attachment.fileName(), attachment.fileSize(), attachment.fileChecksum(), attachment.properties(),
                      attachment.createdUtcMillis(), lastModifiedUtcMillis);
}

// Takes the message id and the room id from the same message, so the two cannot disagree.
Attachment onTextMessage(const Attachment &attachment, const TextMessage &textMessage, qint64 lastModifiedUtcMillis)
{
    return Attachment(attachment.attachmentId(), textMessage.textMessageId(), textMessage.roomId(),
                      attachment.attachmentState(), attachment.fileName(), attachment.fileSize(),
                      attachment.fileChecksum(), attachment.properties(), attachment.createdUtcMillis(),
                      lastModifiedUtcMillis);
}

} // namespace

AttachmentEngineImpl::AttachmentEngineImpl(Storage *storage, Engine *engine)
    : AttachmentEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
}

// Takes the id, room and times as the caller gives them, and so must check what the other overload
// derives for itself: that the id is unused and that the room is the message's.
void AttachmentEngineImpl::createAttachment(const Attachment &attachment)
{
    if (!attachmentByAttachmentId(attachment.attachmentId()).isNull()) {
        qCritical() << "Attachment already exists with attachmentId=" << attachment.attachmentId();
        return;
    }
    const TextMessage textMessage = textMessageByTextMessageId(attachment.textMessageId());
    if (textMessage.isNull()) {
        qCritical() << EngineText::textMessageNotFound(attachment.textMessageId());
        return;
    }
    if (attachment.roomId() != textMessage.roomId()) {
        qCritical() << "attachment.roomId() != textMessage.roomId()";
        return;
    }
    m_storage->attachmentDao()->insertAttachment(attachment);

    const AttachmentCreatedEngineEvent event(attachment);
    emit engineEvent(event);
}

// The room comes from the message, so there is no room to compare. When the message is missing,
// the caller gets a default-constructed attachment.
Attachment AttachmentEngineImpl::createAttachment(qint64 textMessageId, const QString &fileName, qint64 fileSize)
{
    const TextMessage textMessage = textMessageByTextMessageId(textMessageId);
    if (textMessage.isNull()) {
        qCritical() << "TextMessage not found by textMessageId=" << textMessageId;
        return Attachment();
    }
    AttachmentDao *dao = m_storage->attachmentDao();
    // Read once, so that the creation and modification times of the new row are equal.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The DAO supplies the id and is given isFreeForNewAttachment as the test for a candidate.
    const qint64 attachmentId =
        dao->nextAttachmentId([this](qint64 candidate) { return isFreeForNewAttachment(candidate); });
    const Attachment attachment(attachmentId, textMessage.textMessageId(), textMessage.roomId(),
                                AttachmentState::Initial, fileName, fileSize, QByteArray(), AttachmentProperties(), now,
                                now);
    dao->insertAttachment(attachment);

    const AttachmentCreatedEngineEvent event(attachment);
    emit engineEvent(event);
    return attachment;
}

void AttachmentEngineImpl::updateAttachment(const Attachment &attachment)
{
    // The old row serves twice: to tell whether the ids change, and for the event, which carries
    // both versions. The modification time is passed on as the caller set it.
    const Attachment oldAttachment = attachmentByAttachmentId(attachment.attachmentId());
    if (oldAttachment.isNull()) {
        qCritical() << "Attachment not found by attachmentId=" << attachment.attachmentId();
        return;
    }
    // A new text message or room is checked as on creation, and the row changes in place: the attachment and
    // its file never go missing in between, and a refused change leaves both as they were.
    if (!attachment.hasSameIds(oldAttachment)) {
        const TextMessage textMessage = textMessageByTextMessageId(attachment.textMessageId());
        if (textMessage.isNull()) {
            qCritical() << EngineText::textMessageNotFound(attachment.textMessageId());
            return;
        }
        if (attachment.roomId() != textMessage.roomId()) {
            qCritical() << "attachment.roomId() != textMessage.roomId()";
            return;
        }
    }
    m_storage->attachmentDao()->updateAttachment(attachment);

    const AttachmentUpdatedEngineEvent event(attachment, oldAttachment);
    emit engineEvent(event);
}

void AttachmentEngineImpl::updateAttachmentState(qint64 attachmentId, const AttachmentState &attachmentState)
{
    const Attachment attachment = attachmentByAttachmentId(attachmentId);
    if (attachment.isNull()) {
        qCritical() << "Attachment not found by attachmentId=" << attachmentId;
        return;
    }
    // Setting the state already held writes nothing and emits nothing, so the modification time
    // stays as it was. A real change goes on to updateAttachment, which reads the row again and
    // emits the event.
    if (attachment.attachmentState() == attachmentState) {
        qDebug() << "Nothing to do";
        return;
    }
    updateAttachment(withState(attachment, attachmentState, QDateTime::currentMSecsSinceEpoch()));
}

void AttachmentEngineImpl::createOrUpdateAttachments(const QList<Attachment> &attachments)
{
    // Each id is looked up when its turn comes: if id 7 is not stored and stands twice in the
    // list, the first entry creates the attachment and the second updates it. A refused entry is
    // logged and the loop goes on to the next.
    for (const Attachment &attachment : attachments) {
        if (attachmentByAttachmentId(attachment.attachmentId()).isNull())
            createAttachment(attachment);
        else
            updateAttachment(attachment);
    }
}

void AttachmentEngineImpl::deleteAttachmentByAttachmentId(qint64 attachmentId)
{
    // Read before the deletion because the event needs the text message id from the row.
    const Attachment attachment = attachmentByAttachmentId(attachmentId);
    if (attachment.isNull()) {
        qCritical() << "Attachment not found by attachmentId=" << attachmentId;
        return;
    }
    // The task rows go first, straight through their DAOs and not through the task engines, so
    // this method itself emits only the attachment's deletion event.
    m_storage->attachmentUploadTaskDao()->deleteAttachmentUploadTaskByAttachmentId(attachmentId);
    m_storage->attachmentDownloadTaskDao()->deleteAttachmentDownloadTaskByAttachmentId(attachmentId);
    m_storage->attachmentDao()->deleteAttachmentByAttachmentId(attachmentId);

    const AttachmentDeletedEngineEvent event(attachmentId, attachment.textMessageId());
    emit engineEvent(event);
}

void AttachmentEngineImpl::deleteAttachmentsByRoomIdAndRange(qint64 roomId, const EntityIdRange &range)
{
    // The ids are collected before the first deletion, so the loop does not walk a result that its
    // own deletions change. Each attachment is deleted and announced separately.
    const EntityIdToLastModifiedMap attachments = attachmentIdToLastModifiedByRoomIdAndRange(roomId, range);
    for (auto it = attachments.cbegin(); it != attachments.cend(); ++it)
        deleteAttachmentByAttachmentId(it.key());
}

// Both rows are checked before anything is written. A move to the message the attachment already
// has is not treated as a special case: it writes a new modification time and emits the event too.
EngineResult<void> AttachmentEngineImpl::moveAttachmentToAnotherTextMessage(qint64 attachmentId, qint64 textMessageId)
{
    const Attachment oldAttachment = attachmentByAttachmentId(attachmentId);
    if (oldAttachment.isNull())
        return TESMAR_ENGINE_REFUSAL(AttachmentNotFound, attachmentId, EngineText::attachmentNotFound(attachmentId));
    const TextMessage textMessage = textMessageByTextMessageId(textMessageId);
    if (textMessage.isNull()) {
        return TESMAR_ENGINE_REFUSAL(TextMessageNotFound, textMessageId,
                                     EngineText::textMessageNotFound(textMessageId));
    }
    // The room follows the message: an attachment of room 3 moved to a message of room 8 is stored
    // with room 8.
    const Attachment attachment = onTextMessage(oldAttachment, textMessage, QDateTime::currentMSecsSinceEpoch());
    m_storage->attachmentDao()->updateAttachment(attachment);

    const AttachmentUpdatedEngineEvent event(attachment, oldAttachment);
    emit engineEvent(event);
    return {};
}

Attachment AttachmentEngineImpl::attachmentByAttachmentId(qint64 attachmentId)
{
    return m_storage->attachmentDao()->selectAttachmentByAttachmentId(attachmentId);
}

AttachmentSet AttachmentEngineImpl::attachmentsByTextMessageId(qint64 textMessageId)
{
    return m_storage->attachmentDao()->selectAttachmentsByTextMessageId(textMessageId);
}

AttachmentSet AttachmentEngineImpl::attachmentsByAttachmentIds(const QList<qint64> &attachmentIds)
{
    return m_storage->attachmentDao()->selectAttachmentsByAttachmentIds(attachmentIds);
}

EntityPageList AttachmentEngineImpl::attachmentPagesByRoomId(qint64 roomId, int pageSize)
{
    // Loads the id map of the whole room before cutting it into pages, so the work grows with the
    // room's attachments even when pages are small.
    return attachmentIdToLastModifiedByRoomId(roomId).toEntityPageList(pageSize);
}

QByteArray AttachmentEngineImpl::attachmentPagesChecksumByRoomId(qint64 roomId, int pageSize)
{
    return m_storage->attachmentDao()->selectAttachmentPagesChecksumByRoomId(roomId, pageSize);
}

EntityIdToLastModifiedMap AttachmentEngineImpl::attachmentIdToLastModifiedByRoomIdAndRange(qint64 roomId,
                                                                                           const EntityIdRange &range)
{
    return m_storage->attachmentDao()->selectAttachmentIdToLastModifiedByRoomIdAndRange(roomId, range);
}

EntityIdToLastModifiedMap AttachmentEngineImpl::attachmentIdToLastModifiedByRoomId(qint64 roomId)
{
    return m_storage->attachmentDao()->selectAttachmentIdToLastModifiedByRoomId(roomId);
}

qint64 AttachmentEngineImpl::attachmentCount()
{
    return m_storage->attachmentDao()->selectAttachmentCount();
}

TextMessage AttachmentEngineImpl::textMessageByTextMessageId(qint64 textMessageId) const
{
    return m_storage->textMessageDao()->selectTextMessageByTextMessageId(textMessageId);
}

} // namespace engine_impl
