/*
 * Keeps computed issue charts in a hash keyed by filter and asks the wrapped DAO on a miss. A
 * change that involves an issue empties the whole hash, because one message can count in the
 * charts of many filters; dropRoom removes just the entries whose key names the room.
 */
#include "issue_chart_cache.h"

#include "room_dao.h"
#include "room_set.h"
#include "storage.h"
#include "text_message.h"
#include "text_message_dao.h"

namespace storage_cache_impl {

IssueChartCache::IssueChartCache(TextMessageDao *wrapped, Storage *storageCache)
    : m_wrapped(wrapped)
    , m_storageCache(storageCache)
{
}

IssueChart IssueChartCache::issueChart(const IssueFilter &filter)
{
    FlatSet<qint64> roomIds = filter.roomIds();
    if (roomIds.isEmpty())
        roomIds = RoomSet(m_storageCache->roomDao()->selectAllRooms()).roomIds();
    // The key spells out the room ids even when the filter had none: with rooms 3 and 5 stored, a
    // filter without rooms is held as one naming 3 and 5, so dropRoom(5) finds it.
    const IssueFilter key(filter.authorUserIds(), roomIds, filter.assigneeUserIds(), filter.issueTypes(),
                          filter.issueStatuses(), filter.priorities(), filter.includeUnassignedIssues());

    auto it = m_charts.constFind(key);
    if (it == m_charts.cend())
        it = m_charts.insert(key, m_wrapped->selectIssueChartByIssueFilter(key));
    return it.value();
}

bool IssueChartCache::isIssue(const TextMessage &textMessage)
{
    return textMessage.textMessageType() == TextMessageType::Issue;
}

void IssueChartCache::onInserted(const TextMessage &textMessage)
{
    if (isIssue(textMessage))
        clear();
}

void IssueChartCache::onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage)
{
    // The old version counts too: an issue turned into another type must leave the charts.
    if (isIssue(oldTextMessage) || isIssue(newTextMessage))
        clear();
}

void IssueChartCache::onDeleted(const TextMessage &textMessage)
{
    if (isIssue(textMessage))
        clear();
}

void IssueChartCache::dropRoom(qint64 roomId)
{
    m_charts.removeIf([roomId](const auto &entry) { return entry.key().roomIds().contains(roomId); });
}

} // namespace storage_cache_impl
