#pragma once

#include "issue_chart.h"
#include "issue_filter.h"

#include <QHash>
#include <QtGlobal>

class Storage;
class TextMessage;
class TextMessageDao;

namespace storage_cache_impl {

// The issue chart of every filter asked since the last change of an issue. A filter without rooms stands for
// all rooms, so it shares its entry with the same filter naming every room.
class IssueChartCache
{
public:
    // storageCache: the caching storage, asked for the ids of all rooms.
    IssueChartCache(TextMessageDao *wrapped, Storage *storageCache);

    IssueChart issueChart(const IssueFilter &filter);

    void onInserted(const TextMessage &textMessage);
    void onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage);
    void onDeleted(const TextMessage &textMessage);

    // Drops the charts of the filters that name the room.
    void dropRoom(qint64 roomId);
    void clear() { m_charts.clear(); }
    // The number of filters held.
    qsizetype size() const { return m_charts.size(); }

private:
    static bool isIssue(const TextMessage &textMessage);

    TextMessageDao *m_wrapped;
    QHash<IssueFilter, IssueChart> m_charts;
    Storage *m_storageCache;
};

} // namespace storage_cache_impl
