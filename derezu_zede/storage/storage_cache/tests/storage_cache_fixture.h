#pragma once

#include "storage_cache.h"
#include "storage_fixture.h"

#include "attachment.h"
#include "impl/text_message_cache.h"

#include <ostream>

namespace storage_cache_impl {
void PrintTo(const TextMessageCache::Sizes &sizes, std::ostream *out);
} // namespace storage_cache_impl

// A storage cache over a real SQLite storage in a temporary directory. raw() is the wrapped storage: writing
// through it changes the table behind the cache's back, which shows whether the cache reads the table again.
// The row makers of StorageFixture write through the cache.
class StorageCacheFixture : public StorageFixture
{
protected:
    // Opens the storage and wraps it in a new cache.
    void open() override;
    // Destroys the cache, which saves its snapshot and closes the storage.
    void close() override;

    Storage *storage() const override { return m_cache; }
    StorageCache *cache() const { return m_cache; }
    storage_cache_impl::TextMessageCache::Sizes textMessageCacheSizes() const;

    // A message with a new id, not yet stored.
    TextMessage newTextMessage(qint64 userId, qint64 roomId, qint64 parentId = 0,
                               const TextMessageType &type = TextMessageType::Regular, qint64 lastModified = 2000);
    // Stored through the cache.
    TextMessage insertTextMessage(qint64 userId, qint64 roomId, qint64 parentId = 0,
                                  const TextMessageType &type = TextMessageType::Regular);
    // The message as it is after the user read it at the time.
    static TextMessage readBy(const TextMessage &textMessage, qint64 userId, qint64 readUtcMillis = 5000);
    static TextMessage withRoomAndTime(const TextMessage &textMessage, qint64 roomId, qint64 lastModified);
    Attachment newAttachment(qint64 textMessageId, qint64 roomId, qint64 lastModified = 3000);

    StorageCache *m_cache = nullptr;
};
