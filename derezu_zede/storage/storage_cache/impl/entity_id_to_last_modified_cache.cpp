/*
 * Keeps each requested room's full map of entity ids to last-modified times, for text messages or
 * attachments depending on the loader. Reads go through one lookup that loads an absent room. The
 * write hooks reduce an entity to its room, id and time, then change the map only if that room is
 * held.
 */
#include "entity_id_to_last_modified_cache.h"

#include "attachment.h"
#include "text_message.h"

namespace storage_cache_impl {

EntityIdToLastModifiedCache::EntityIdToLastModifiedCache(Loader loader)
    : m_loader(std::move(loader))
{
}

// The reference points into the table and holds only until the table next changes, so the public
// readers return copies made from it.
const EntityIdToLastModifiedMap &EntityIdToLastModifiedCache::heldMap(qint64 roomId)
{
    auto it = m_maps.constFind(roomId);
    if (it == m_maps.cend()) {
        // Stored only once the database has answered, so a failed load leaves the room absent.
        EntityIdToLastModifiedMap loaded = m_loader(roomId);
        it = m_maps.insert(roomId, std::move(loaded));
    }
    return it.value();
}

EntityIdToLastModifiedMap EntityIdToLastModifiedCache::map(qint64 roomId)
{
    return heldMap(roomId);
}

EntityIdToLastModifiedMap EntityIdToLastModifiedCache::subMap(qint64 roomId, const EntityIdRange &range)
{
    return EntityIdToLastModifiedMap::subMap(heldMap(roomId), range);
}

void EntityIdToLastModifiedCache::setEntry(qint64 roomId, qint64 entityId, qint64 lastModifiedUtcMillis)
{
    // An absent room is left absent. Creating a map here would give one with a single entry, which
    // later reads would take for the complete room.
    const auto it = m_maps.find(roomId);
    if (it != m_maps.end())
        it->insert(entityId, lastModifiedUtcMillis);
}

void EntityIdToLastModifiedCache::removeEntry(qint64 roomId, qint64 entityId)
{
    const auto it = m_maps.find(roomId);
    if (it != m_maps.end())
        it->remove(entityId);
}

void EntityIdToLastModifiedCache::onInserted(const TextMessage &textMessage)
{
    setEntry(textMessage.roomId(), textMessage.textMessageId(), textMessage.lastModifiedUtcMillis());
}

void EntityIdToLastModifiedCache::onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage)
{
    // Removal comes first because the room may change: entity 7 moving from room 1 to room 2 would
    // otherwise stay listed in both. Within one room, the insert puts the id back with its new
    // time.
    removeEntry(oldTextMessage.roomId(), oldTextMessage.textMessageId());
    onInserted(newTextMessage);
}

void EntityIdToLastModifiedCache::onDeleted(const TextMessage &textMessage)
{
    removeEntry(textMessage.roomId(), textMessage.textMessageId());
}

void EntityIdToLastModifiedCache::onInserted(const Attachment &attachment)
{
    setEntry(attachment.roomId(), attachment.attachmentId(), attachment.lastModifiedUtcMillis());
}

void EntityIdToLastModifiedCache::onUpdated(const Attachment &newAttachment, const Attachment &oldAttachment)
{
    // The same order as for text messages: out of the old room, then into the new one if it is
    // held.
    removeEntry(oldAttachment.roomId(), oldAttachment.attachmentId());
    onInserted(newAttachment);
}

void EntityIdToLastModifiedCache::onDeleted(const Attachment &attachment)
{
    removeEntry(attachment.roomId(), attachment.attachmentId());
}

} // namespace storage_cache_impl
