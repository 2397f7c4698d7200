/*
 * Answers attachment reads from memory where it can and keeps the held answers in step with writes
 * passed to the wrapped DAO. Single attachments and message lists go through the hash, room maps
 * through the id-to-last-modified cache, and page checksums are computed from those room maps. A
 * write that changes one known attachment reports its old and new state to the three caches, while
 * broader deletes drop a room or everything. Writes also note the affected rooms in the shared
 * TurnWrites. Id allocation, the total count and lookups by user go straight to the wrapped DAO.
 */
#include "attachment_cache.h"

#include "to_string_builder.h"

#include <QDebug>

namespace storage_cache_impl {

// The checksum source captures this and reads the sibling map cache, so a checksum and a map
// answer come from the same data, and one load serves both. The lambda runs only when a checksum
// is computed, and the object must stay at its address while it can be called. Both pointers are
// kept without being deleted here, so their targets must outlive the cache.
AttachmentCache::AttachmentCache(AttachmentDao *wrapped, TurnWrites *turnWrites)
    : m_wrapped(wrapped)
    , m_turnWrites(turnWrites)
    , m_attachmentHash(wrapped)
    , m_attachmentIdToLastModifiedCache(
          [wrapped](qint64 roomId) { return wrapped->selectAttachmentIdToLastModifiedByRoomId(roomId); })
    , m_attachmentSummaryChecksumCache(
          [this](qint64 roomId) { return m_attachmentIdToLastModifiedCache.map(roomId); })
{
}

AttachmentCache::~AttachmentCache() = default;

qint64 AttachmentCache::nextAttachmentId()
{
    return m_wrapped->nextAttachmentId();
}

qint64 AttachmentCache::nextAttachmentId(const std::function<bool(qint64)> &isFree)
{
    return m_wrapped->nextAttachmentId(isFree);
}

void AttachmentCache::insertAttachment(const Attachment &attachment)
{
    m_wrapped->insertAttachment(attachment);
    m_turnWrites->addRoom(attachment.roomId());
    // The hash does not store the new attachment; it drops the id and the list of its text
    // message, since a held list would lack the new id. The next read loads both.
    m_attachmentHash.onInserted(attachment);
    m_attachmentIdToLastModifiedCache.onInserted(attachment);
    m_attachmentSummaryChecksumCache.onInserted(attachment);
}

void AttachmentCache::updateAttachment(const Attachment &attachment)
{
    // The old state must be read before the row is overwritten, because the caches need the former
    // room and text message to find what they hold. An unknown id stops here, with no write and no
    // room noted.
    const Attachment old = m_wrapped->selectAttachmentByAttachmentId(attachment.attachmentId());
    if (old.isNull()) {
        qCritical() << "Attachment not found by attachmentId" << attachment.attachmentId();
        return;
    }
    m_wrapped->updateAttachment(attachment);
    // Both rooms are noted because an update may move the attachment. Going from room 1 to room 2
    // takes the id out of room 1's map, sets it in room 2's if that map is held, and drops the
    // checksums of both.
    m_turnWrites->addRoom(old.roomId());
    m_turnWrites->addRoom(attachment.roomId());
    m_attachmentHash.onUpdated(attachment, old);
    m_attachmentIdToLastModifiedCache.onUpdated(attachment, old);
    m_attachmentSummaryChecksumCache.onUpdated(attachment, old);
}

void AttachmentCache::deleteAttachmentByAttachmentId(qint64 attachmentId)
{
    // Read before the delete, since the hooks need the room and text message id. It is a copy, so
    // it stays usable after the hash entry is removed. A null result means reads do not see the
    // id, and nothing is deleted.
    const Attachment attachment = m_attachmentHash.attachmentByAttachmentId(attachmentId);
    if (attachment.isNull())
        return;
    m_wrapped->deleteAttachmentByAttachmentId(attachmentId);
    m_turnWrites->addRoom(attachment.roomId());
    m_attachmentHash.onDeleted(attachment);
    m_attachmentIdToLastModifiedCache.onDeleted(attachment);
    m_attachmentSummaryChecksumCache.onDeleted(attachment);
}

void AttachmentCache::deleteAttachmentsByRoomId(qint64 roomId)
{
    m_wrapped->deleteAttachmentsByRoomId(roomId);
    dropRoom(roomId);
}

Attachment AttachmentCache::selectAttachmentByAttachmentId(qint64 attachmentId)
{
    return m_attachmentHash.attachmentByAttachmentId(attachmentId);
}

AttachmentSet AttachmentCache::selectAttachmentsByTextMessageId(qint64 textMessageId)
{
    return m_attachmentHash.attachmentsByTextMessageId(textMessageId);
}

AttachmentSet AttachmentCache::selectAttachmentsByAttachmentIds(const QList<qint64> &attachmentIds)
{
    return m_attachmentHash.attachmentsByAttachmentIds(attachmentIds);
}

EntityIdToLastModifiedMap AttachmentCache::selectAttachmentIdToLastModifiedByRoomIdAndRange(qint64 roomId,
                                                                                           const EntityIdRange &range)
{
    return m_attachmentIdToLastModifiedCache.subMap(roomId, range);
}

EntityIdToLastModifiedMap AttachmentCache::selectAttachmentIdToLastModifiedByRoomId(qint64 roomId)
{
    return m_attachmentIdToLastModifiedCache.map(roomId);
}

FlatSet<qint64> AttachmentCache::selectAttachmentIdsByUserId(qint64 userId)
{
    return m_wrapped->selectAttachmentIdsByUserId(userId);
}

void AttachmentCache::deleteAttachmentsByTextMessageId(qint64 textMessageId)
{
    // The rooms of the removed rows are not looked up here, so no single room can be adjusted: the
    // three caches are emptied and the rollback note covers everything.
    clear();
    m_turnWrites->addEverything();
    m_wrapped->deleteAttachmentsByTextMessageId(textMessageId);
}

void AttachmentCache::deleteAttachmentsByUserId(qint64 userId)
{
    clear();
    m_turnWrites->addEverything();
    m_wrapped->deleteAttachmentsByUserId(userId);
}

FlatSet<qint64> AttachmentCache::selectAllAttachmentIdsByTextMessageIds(const QList<qint64> &textMessageIds)
{
    return m_wrapped->selectAllAttachmentIdsByTextMessageIds(textMessageIds);
}

void AttachmentCache::deleteAttachmentsByTextMessageIds(const QList<qint64> &textMessageIds)
{
    // Only what goes is dropped: the removal of a cleared history's rows comes a batch a turn, and emptying the
    // whole cache at each would make every other room's reads go to the database meanwhile. The rooms' maps and
    // checksums hold only attachments that reads see; those that a clearing hides are in none of them.
    const FlatSet<qint64> attachmentIds = m_wrapped->selectAllAttachmentIdsByTextMessageIds(textMessageIds);
    // Read before the delete, while the rows still tell their rooms, and straight from the wrapped
    // DAO, so that attachments about to go do not push others out of the hash. With ids 7, 8 and 9
    // where 9 is hidden, only 7 and 8 come back and adjust their rooms.
    const AttachmentSet seen =
        attachmentIds.isEmpty() ? AttachmentSet() : m_wrapped->selectAttachmentsByAttachmentIds(attachmentIds.values());
    m_wrapped->deleteAttachmentsByTextMessageIds(textMessageIds);
    for (const Attachment &attachment : seen.attachments()) {
        m_turnWrites->addRoom(attachment.roomId());
        m_attachmentIdToLastModifiedCache.onDeleted(attachment);
        m_attachmentSummaryChecksumCache.onDeleted(attachment);
    }
    // Uses the full id set, hidden ones included, and the text message ids themselves, so the held
    // list of a message without attachments goes too.
    m_attachmentHash.forget(attachmentIds, textMessageIds);
}

QByteArray AttachmentCache::selectAttachmentPagesChecksumByRoomId(qint64 roomId, int attachmentsPerPage)
{
    return m_attachmentSummaryChecksumCache.checksum(roomId, qint64(attachmentsPerPage));
}

qint64 AttachmentCache::selectAttachmentCount()
{
    return m_wrapped->selectAttachmentCount();
}

void AttachmentCache::dropRoom(qint64 roomId)
{
    // The room is noted for a rollback even when none of the caches holds it. clear() notes
    // nothing, so its callers in this class call addEverything() themselves.
    m_turnWrites->addRoom(roomId);
    m_attachmentHash.dropRoom(roomId);
    m_attachmentIdToLastModifiedCache.dropRoom(roomId);
    m_attachmentSummaryChecksumCache.dropRoom(roomId);
}

void AttachmentCache::clear()
{
    m_attachmentHash.clear();
    m_attachmentIdToLastModifiedCache.clear();
    m_attachmentSummaryChecksumCache.clear();
}

QString AttachmentCache::toString() const
{
    ToStringBuilder builder(QStringLiteral("AttachmentCache"));
    builder.add(QStringLiteral("m_attachmentHash.toString()"), m_attachmentHash.toString());
    builder.add(QStringLiteral("m_attachmentIdToLastModifiedCache.size()"),
                QString::number(m_attachmentIdToLastModifiedCache.size()));
    builder.add(QStringLiteral("m_attachmentSummaryChecksumCache.size()"),
                QString::number(m_attachmentSummaryChecksumCache.size()));
    return builder.toString();
}

} // namespace storage_cache_impl
