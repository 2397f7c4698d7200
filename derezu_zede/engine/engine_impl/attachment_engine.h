#pragma once

// The records of the files attached to text messages. The file content lives in the attachment file store,
// which follows this engine's announcements. An attachment always lies in the room of its text message.

#include "attachment.h"
#include "attachment_set.h"
#include "engine_result.h"
#include "entity_id_range.h"
#include "entity_id_to_last_modified_map.h"
#include "entity_page_list.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class AttachmentEngine : public QObject
{
public:
    explicit AttachmentEngine(QObject *parent)
        : QObject(parent)
    {
    }

    // Stores the attachment as passed. Refused when its id is taken, its text message does not exist or lies in
    // another room.
    virtual void createAttachment(const Attachment &attachment) = 0;
    // A new attachment of the message in the state Initial, without checksum or thumbnail, created now, at the next
    // id that the id check passes (the ids it refuses are used up). The null attachment when the message does not
    // exist (no id is consumed then).
    virtual Attachment createAttachment(qint64 textMessageId, const QString &fileName, qint64 fileSize) = 0;
    // Replaces the stored attachment with the same id, as passed (the caller sets the modification time). A new
    // text message must exist and lie in the attachment's room; a refused change leaves the attachment as it was.
    virtual void updateAttachment(const Attachment &attachment) = 0;
    // Sets the state, now as modification time; any state may follow any other. Setting the state the attachment
    // has changes nothing.
    virtual void updateAttachmentState(qint64 attachmentId, const AttachmentState &attachmentState) = 0;
    // Creates the attachments whose id is not stored and updates the others, in list order; a refused one does
    // not stop the rest.
    virtual void createOrUpdateAttachments(const QList<Attachment> &attachments) = 0;
    // Deletes the attachment with its transfer tasks (which are not announced on their own).
    virtual void deleteAttachmentByAttachmentId(qint64 attachmentId) = 0;
    // Deletes the room's attachments whose ids lie in the range, one by one in ascending id order.
    virtual void deleteAttachmentsByRoomIdAndRange(qint64 roomId, const EntityIdRange &range) = 0;
    // Hangs the attachment on another message, in whatever room that lies; now becomes its modification time.
    // The file stays where it is. Refused, with nothing changed, when the attachment or the message is missing.
    virtual EngineResult<void> moveAttachmentToAnotherTextMessage(qint64 attachmentId, qint64 textMessageId) = 0;

    // The null attachment when the id is not stored.
    virtual Attachment attachmentByAttachmentId(qint64 attachmentId) = 0;
    virtual AttachmentSet attachmentsByTextMessageId(qint64 textMessageId) = 0;
    virtual AttachmentSet attachmentsByAttachmentIds(const QList<qint64> &attachmentIds) = 0;
    // The room's id-to-modification-time map cut into pages of pageSize entries (at least one per page), with
    // which clients find the attachments that changed.
    virtual EntityPageList attachmentPagesByRoomId(qint64 roomId, int pageSize) = 0;
    // The checksum over those pages, answered from the storage cache's memory.
    virtual QByteArray attachmentPagesChecksumByRoomId(qint64 roomId, int pageSize) = 0;
    virtual EntityIdToLastModifiedMap attachmentIdToLastModifiedByRoomIdAndRange(qint64 roomId,
                                                                                 const EntityIdRange &range) = 0;
    virtual EntityIdToLastModifiedMap attachmentIdToLastModifiedByRoomId(qint64 roomId) = 0;
    virtual qint64 attachmentCount() = 0;

    // Whether a new attachment may take the id: the file storage refuses ids whose files' places hold files already
    // (a backup's restored files, or files set aside), so that no row ever names bytes that are not its own.
    using NewIdCheck = std::function<bool(qint64 attachmentId)>;
    void setNewIdCheck(NewIdCheck check) { m_newIdCheck = std::move(check); }

protected:
    bool isFreeForNewAttachment(qint64 attachmentId) const { return !m_newIdCheck || m_newIdCheck(attachmentId); }

private:
    NewIdCheck m_newIdCheck;
};
