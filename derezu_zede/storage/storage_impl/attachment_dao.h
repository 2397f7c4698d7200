#pragma once

#include "attachment.h"
#include "attachment_set.h"
#include "entity_id_range.h"
#include "entity_id_to_last_modified_map.h"
#include "flat_set.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <functional>

// The ATTACHMENT table: the metadata of files attached to text messages.
class AttachmentDao
{
public:
    virtual ~AttachmentDao() = default;

    virtual qint64 nextAttachmentId() = 0;
    // The first next id that isFree takes; the ids passed over are never handed out, with one write of the counter.
    virtual qint64 nextAttachmentId(const std::function<bool(qint64)> &isFree) = 0;
    // A plain insert: an id already stored is an error.
    virtual void insertAttachment(const Attachment &attachment) = 0;
    // An id that is not stored changes nothing.
    virtual void updateAttachment(const Attachment &attachment) = 0;
    virtual void deleteAttachmentByAttachmentId(qint64 attachmentId) = 0;
    virtual void deleteAttachmentsByRoomId(qint64 roomId) = 0;
    virtual Attachment selectAttachmentByAttachmentId(qint64 attachmentId) = 0;
    virtual AttachmentSet selectAttachmentsByTextMessageId(qint64 textMessageId) = 0;
    virtual AttachmentSet selectAttachmentsByAttachmentIds(const QList<qint64> &attachmentIds) = 0;
    virtual EntityIdToLastModifiedMap selectAttachmentIdToLastModifiedByRoomIdAndRange(qint64 roomId,
                                                                                      const EntityIdRange &range) = 0;
    virtual EntityIdToLastModifiedMap selectAttachmentIdToLastModifiedByRoomId(qint64 roomId) = 0;
    // The attachments of every message the user wrote.
    virtual FlatSet<qint64> selectAttachmentIdsByUserId(qint64 userId) = 0;
    virtual void deleteAttachmentsByTextMessageId(qint64 textMessageId) = 0;
    virtual void deleteAttachmentsByUserId(qint64 userId) = 0;
    // Every attachment of the messages, also of those that a stored clearing hides.
    virtual FlatSet<qint64> selectAllAttachmentIdsByTextMessageIds(const QList<qint64> &textMessageIds) = 0;
    virtual void deleteAttachmentsByTextMessageIds(const QList<qint64> &textMessageIds) = 0;
    virtual QByteArray selectAttachmentPagesChecksumByRoomId(qint64 roomId, int attachmentsPerPage) = 0;
    virtual qint64 selectAttachmentCount() = 0;
};
