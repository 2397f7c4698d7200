/*
 * Remembers page checksums by room and page size, computing a missing one from the map that the
 * source supplies. The write hooks do not adjust a checksum; they drop the room, and the next
 * request computes it from the current map. A byte form lets the table be saved and restored as a
 * whole.
 */
#include "entity_summary_checksum_cache.h"

#include "attachment.h"
#include "storage_cache_util.h"
#include "text_message.h"

namespace storage_cache_impl {

EntitySummaryChecksumCache::EntitySummaryChecksumCache(MapSource source)
    : m_source(std::move(source))
{
}

QByteArray EntitySummaryChecksumCache::checksum(qint64 roomId, qint64 pageSize)
{
    const auto held = m_checksums.constFind(roomId);
    if (held != m_checksums.cend()) {
        // A linear search is enough for at most MaxPageSizesPerRoom entries. A hit does not move
        // its entry, so eviction follows the order of computation and not of use.
        for (const PageChecksum &entry : held.value()) {
            if (entry.pageSize == pageSize)
                return entry.checksum;
        }
    }

    // The map may be loaded here; the room's entry is created only once the checksum exists.
    const EntityIdToLastModifiedMap map = m_source(roomId);
    const QByteArray checksum = EntityIdToLastModifiedMap::toEntityPageList(map, pageSize).checksum();

    QList<PageChecksum> &entries = m_checksums[roomId];
    // With sizes 10, 20, 30 and 40 held, a request for 50 removes 10 and leaves 20, 30, 40 and 50.
    if (entries.size() >= MaxPageSizesPerRoom)
        entries.removeFirst();
    entries.append(PageChecksum{pageSize, checksum});
    return checksum;
}

void EntitySummaryChecksumCache::onInserted(const TextMessage &textMessage)
{
    dropRoom(textMessage.roomId());
}

void EntitySummaryChecksumCache::onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage)
{
    // Both rooms are dropped because the message may have moved; when they are the same, the
    // second call finds nothing.
    dropRoom(newTextMessage.roomId());
    dropRoom(oldTextMessage.roomId());
}

void EntitySummaryChecksumCache::onDeleted(const TextMessage &textMessage)
{
    dropRoom(textMessage.roomId());
}

void EntitySummaryChecksumCache::onInserted(const Attachment &attachment)
{
    dropRoom(attachment.roomId());
}

void EntitySummaryChecksumCache::onUpdated(const Attachment &newAttachment, const Attachment &oldAttachment)
{
    dropRoom(newAttachment.roomId());
    dropRoom(oldAttachment.roomId());
}

void EntitySummaryChecksumCache::onDeleted(const Attachment &attachment)
{
    dropRoom(attachment.roomId());
}

QByteArray EntitySummaryChecksumCache::toByteArray() const
{
    // The nested hash carries no order, so the age of the entries is not part of the saved form.
    // After a restore, which page size is evicted first is arbitrary.
    QHash<qint64, QHash<qint64, QByteArray>> hash;
    hash.reserve(m_checksums.size());
    for (auto it = m_checksums.cbegin(); it != m_checksums.cend(); ++it) {
        QHash<qint64, QByteArray> &inner = hash[it.key()];
        for (const PageChecksum &entry : it.value())
            inner.insert(entry.pageSize, entry.checksum);
    }
    return StorageCacheUtil::toByteArray(hash);
}

bool EntitySummaryChecksumCache::fromByteArray(const QByteArray &bytes)
{
    QHash<qint64, QHash<qint64, QByteArray>> hash;
    if (!StorageCacheUtil::fromByteArray(bytes, &hash))
        return false;

    QHash<qint64, QList<PageChecksum>> checksums;
    checksums.reserve(hash.size());
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
        // A room without checksums gets no entry, so size() counts only rooms that hold one.
        if (it.value().isEmpty())
            continue;
        QList<PageChecksum> &entries = checksums[it.key()];
        for (auto inner = it.value().cbegin(); inner != it.value().cend(); ++inner) {
            // A snapshot of an older bound may hold more page sizes than are kept now.
            if (entries.size() >= MaxPageSizesPerRoom)
                break;
            entries.append(PageChecksum{inner.key(), inner.value()});
        }
    }
    // Replaced only after the whole section has been read and converted; what was held before is
    // discarded, not merged.
    m_checksums = std::move(checksums);
    return true;
}

} // namespace storage_cache_impl
