#pragma once

#include "attachment_dao.h"
#include "attachment_hash.h"
#include "entity_id_to_last_modified_cache.h"
#include "entity_summary_checksum_cache.h"
#include "turn_writes.h"

#include <QString>

namespace storage_cache_impl {

// The caching AttachmentDao: single attachments, the attachments of a text message and the synchronisation map
// and checksums of rooms come from memory; every write goes to the database first and then adjusts or drops the
// cached answers.
class AttachmentCache : public AttachmentDao
{
public:
    // turnWrites: where the rooms that writes change are noted for a rollback.
    AttachmentCache(AttachmentDao *wrapped, TurnWrites *turnWrites);
    ~AttachmentCache() override;

    qint64 nextAttachmentId() override;
    qint64 nextAttachmentId(const std::function<bool(qint64)> &isFree) override;
    void insertAttachment(const Attachment &attachment) override;
    void updateAttachment(const Attachment &attachment) override;
    void deleteAttachmentByAttachmentId(qint64 attachmentId) override;
    void deleteAttachmentsByRoomId(qint64 roomId) override;
    Attachment selectAttachmentByAttachmentId(qint64 attachmentId) override;
    AttachmentSet selectAttachmentsByTextMessageId(qint64 textMessageId) override;
    AttachmentSet selectAttachmentsByAttachmentIds(const QList<qint64> &attachmentIds) override;
    EntityIdToLastModifiedMap selectAttachmentIdToLastModifiedByRoomIdAndRange(qint64 roomId,
                                                                              const EntityIdRange &range) override;
    EntityIdToLastModifiedMap selectAttachmentIdToLastModifiedByRoomId(qint64 roomId) override;
    FlatSet<qint64> selectAttachmentIdsByUserId(qint64 userId) override;
    void deleteAttachmentsByTextMessageId(qint64 textMessageId) override;
    void deleteAttachmentsByUserId(qint64 userId) override;
    FlatSet<qint64> selectAllAttachmentIdsByTextMessageIds(const QList<qint64> &textMessageIds) override;
    void deleteAttachmentsByTextMessageIds(const QList<qint64> &textMessageIds) override;
    QByteArray selectAttachmentPagesChecksumByRoomId(qint64 roomId, int attachmentsPerPage) override;
    qint64 selectAttachmentCount() override;

    // Drops what is held of the room's attachments: which of them reads see has changed.
    void dropRoom(qint64 roomId);
    void clear();
    QString toString() const;

private:
    AttachmentDao *m_wrapped;
    TurnWrites *m_turnWrites;
    AttachmentHash m_attachmentHash;
    EntityIdToLastModifiedCache m_attachmentIdToLastModifiedCache;
    EntitySummaryChecksumCache m_attachmentSummaryChecksumCache;
};

} // namespace storage_cache_impl
