#pragma once

#include "entity_id_to_last_modified_map.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QtGlobal>

#include <functional>

class Attachment;
class TextMessage;

namespace storage_cache_impl {

// Per room and page size, the summary checksum of the room's id-to-last-modified map (SHA-1 over the SHA-1 of
// each page). Clients choose the page size, so a room keeps only the few page sizes computed last; any write of
// an entity of the room drops all of them.
class EntitySummaryChecksumCache
{
public:
    static constexpr qsizetype MaxPageSizesPerRoom = 4;

    // source: the room's id-to-last-modified map, as the owning cache answers it.
    using MapSource = std::function<EntityIdToLastModifiedMap(qint64 roomId)>;

    explicit EntitySummaryChecksumCache(MapSource source);

    QByteArray checksum(qint64 roomId, qint64 pageSize);

    void onInserted(const TextMessage &textMessage);
    void onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage);
    void onDeleted(const TextMessage &textMessage);

    void onInserted(const Attachment &attachment);
    void onUpdated(const Attachment &newAttachment, const Attachment &oldAttachment);
    void onDeleted(const Attachment &attachment);

    void dropRoom(qint64 roomId) { m_checksums.remove(roomId); }
    void clear() { m_checksums.clear(); }
    // The number of rooms held.
    qsizetype size() const { return m_checksums.size(); }

    // The snapshot section: room id to (page size to checksum), in the form of StorageCacheUtil.
    QByteArray toByteArray() const;
    // Replaces the table only when the whole section reads; false (table unchanged) otherwise.
    bool fromByteArray(const QByteArray &bytes);

private:
    struct PageChecksum {
        qint64 pageSize;
        QByteArray checksum;
    };

    MapSource m_source;
    // Per room, oldest computation first.
    QHash<qint64, QList<PageChecksum>> m_checksums;
};

} // namespace storage_cache_impl
