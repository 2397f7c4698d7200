#pragma once

#include "entity_id_range.h"
#include "entity_id_to_last_modified_map.h"

#include <QHash>
#include <QtGlobal>

#include <functional>

class Attachment;
class TextMessage;

namespace storage_cache_impl {

// Per room, the complete map from entity id (text message or attachment) to last-modified time. A room is either
// absent or complete: a room asked for is loaded whole from the database and then kept current by the write hooks.
class EntityIdToLastModifiedCache
{
public:
    // loader: the database's map of every entity of a room.
    using Loader = std::function<EntityIdToLastModifiedMap(qint64 roomId)>;

    explicit EntityIdToLastModifiedCache(Loader loader);

    // The room's whole map, loaded and kept when the room is not held.
    EntityIdToLastModifiedMap map(qint64 roomId);
    // The entries of the room's map inside the inclusive range; loads and keeps the whole room.
    EntityIdToLastModifiedMap subMap(qint64 roomId, const EntityIdRange &range);

    void onInserted(const TextMessage &textMessage);
    void onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage);
    void onDeleted(const TextMessage &textMessage);

    void onInserted(const Attachment &attachment);
    void onUpdated(const Attachment &newAttachment, const Attachment &oldAttachment);
    void onDeleted(const Attachment &attachment);

    void dropRoom(qint64 roomId) { m_maps.remove(roomId); }
    void clear() { m_maps.clear(); }
    // The number of rooms held.
    qsizetype size() const { return m_maps.size(); }

private:
    const EntityIdToLastModifiedMap &heldMap(qint64 roomId);
    void setEntry(qint64 roomId, qint64 entityId, qint64 lastModifiedUtcMillis);
    void removeEntry(qint64 roomId, qint64 entityId);

    Loader m_loader;
    QHash<qint64, EntityIdToLastModifiedMap> m_maps;
};

} // namespace storage_cache_impl
