#pragma once

#include "discussion_chart.h"

#include <QByteArray>
#include <QHash>
#include <QtGlobal>

class TextMessage;
class TextMessageDao;

namespace storage_cache_impl {

// Per room, the complete discussion chart (top-level ids, discussion ids under each top-level message, creation
// times). A held chart is updated in place by every write of a message of its room and never read again.
class DiscussionChartCache
{
public:
    explicit DiscussionChartCache(TextMessageDao *wrapped);

    DiscussionChart discussionChart(qint64 roomId);

    void onInserted(const TextMessage &textMessage);
    void onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage);
    void onDeleted(const TextMessage &textMessage);

    void dropRoom(qint64 roomId) { m_charts.remove(roomId); }
    void clear() { m_charts.clear(); }
    // The number of rooms held.
    qsizetype size() const { return m_charts.size(); }

    // Per room an Int64 room id and a ByteArray with the chart's byte form.
    QByteArray toByteArray() const;
    // Replaces the table only when every pair reads and every chart decodes; false (table unchanged) otherwise.
    bool fromByteArray(const QByteArray &bytes);

private:
    TextMessageDao *m_wrapped;
    QHash<qint64, DiscussionChart> m_charts;
};

} // namespace storage_cache_impl
