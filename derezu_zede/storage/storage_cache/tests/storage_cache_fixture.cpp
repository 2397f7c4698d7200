/*
 * Puts a StorageCache on top of the storage that the base fixture opens, and builds message and
 * attachment values for the tests. The cache takes over the storage pointer and deletes it, so
 * open() and close() must stay paired and close() deletes the cache alone. The makers draw ids
 * from the cache's DAOs, and of them only insertTextMessage() also writes a row.
 */
#include "storage_cache_fixture.h"

#include "attachment_dao.h"
#include "text_message_dao.h"

namespace storage_cache_impl {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextMessageCache; a failed comparison of Sizes then prints named counts.
void PrintTo(const TextMessageCache::Sizes &sizes, std::ostream *out)
{
    *out << "{messages " << sizes.textMessages << ", id-to-last-modified rooms " << sizes.idToLastModifiedRooms
         << ", unread summary users " << sizes.unreadSummaryUsers << ", checksum rooms " << sizes.summaryChecksumRooms
         << ", author rooms " << sizes.authorRooms << ", discussion chart rooms " << sizes.discussionChartRooms
         << ", issue chart filters " << sizes.issueChartFilters << "}";
}

} // namespace storage_cache_impl

void StorageCacheFixture::open()
{
    // Must come first: it sets the m_storage that the cache is built on.
    StorageFixture::open();
    m_cache = StorageCache::create(m_storage, nullptr);
}

void StorageCacheFixture::close()
{
    delete m_cache;
    m_cache = nullptr;
    m_storage = nullptr; // deleted by the cache
}

storage_cache_impl::TextMessageCache::Sizes StorageCacheFixture::textMessageCacheSizes() const
{
    // The cast is unchecked and relies on the cache's text message DAO being a TextMessageCache.
    return static_cast<const storage_cache_impl::TextMessageCache *>(m_cache->textMessageDao())->sizes();
}

TextMessage StorageCacheFixture::newTextMessage(qint64 userId, qint64 roomId, qint64 parentId,
                                                const TextMessageType &type, qint64 lastModified)
{
    const qint64 id = m_cache->textMessageDao()->nextTextMessageId();
    // The id makes each message distinct: id 7 gives the text "message 7" and the creation time
    // 1007.
    return TextMessage(id, userId, roomId, parentId, type, TextMarkupType::TextPlain,
                       QStringLiteral("message %1").arg(id), TextMessageProperties(), 1000 + id, lastModified);
}

TextMessage StorageCacheFixture::insertTextMessage(qint64 userId, qint64 roomId, qint64 parentId,
                                                   const TextMessageType &type)
{
    const TextMessage textMessage = newTextMessage(userId, roomId, parentId, type);
    m_cache->textMessageDao()->insertTextMessage(textMessage);
    return textMessage;
}

TextMessage StorageCacheFixture::readBy(const TextMessage &textMessage, qint64 userId, qint64 readUtcMillis)
{
    // A copy, so the message passed in stays unread. The last-modified time is carried over
    // unchanged, because a read mark does not count as a modification.
    TextMessageProperties properties = textMessage.properties();
    properties.textMessageReadTimestamps().insert(userId, readUtcMillis);
    return TextMessage(textMessage.textMessageId(), textMessage.userId(), textMessage.roomId(),
                       textMessage.parentTextMessageId(), textMessage.textMessageType(), textMessage.textMarkupType(),
                       textMessage.text(), properties, textMessage.createdUtcMillis(),
                       textMessage.lastModifiedUtcMillis());
}

TextMessage StorageCacheFixture::withRoomAndTime(const TextMessage &textMessage, qint64 roomId, qint64 lastModified)
{
    return TextMessage(textMessage.textMessageId(), textMessage.userId(), roomId, textMessage.parentTextMessageId(),
                       textMessage.textMessageType(), textMessage.textMarkupType(), textMessage.text(),
                       textMessage.properties(), textMessage.createdUtcMillis(), lastModified);
}

Attachment StorageCacheFixture::newAttachment(qint64 textMessageId, qint64 roomId, qint64 lastModified)
{
    const qint64 id = m_cache->attachmentDao()->nextAttachmentId();
    return Attachment(id, textMessageId, roomId, AttachmentState::UploadFromClientToServerInProgress,
                      QStringLiteral("file%1.txt").arg(id), 10, QByteArray(), AttachmentProperties(), 100,
                      lastModified);
}
