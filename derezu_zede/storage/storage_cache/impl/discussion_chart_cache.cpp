/*
 * Holds discussion charts by room, loading one when it is asked for and the room is absent.
 * Message writes adjust a held chart in place and ignore rooms that are not held, since a later
 * load will include the change. The table can also be written to bytes and restored from them as a
 * whole.
 */
#include "discussion_chart_cache.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "text_message.h"
#include "text_message_dao.h"

#include <QDebug>

namespace storage_cache_impl {

DiscussionChartCache::DiscussionChartCache(TextMessageDao *wrapped)
    : m_wrapped(wrapped)
{
}

DiscussionChart DiscussionChartCache::discussionChart(qint64 roomId)
{
    auto it = m_charts.constFind(roomId);
    if (it == m_charts.cend())
        it = m_charts.insert(roomId, m_wrapped->selectDiscussionChartRowsByRoomId(roomId));
    return it.value();
}

void DiscussionChartCache::onInserted(const TextMessage &textMessage)
{
    const auto it = m_charts.find(textMessage.roomId());
    if (it == m_charts.end())
        return;
    // The table lists a reply under its parent, but the parent among the top-level messages only when it is
    // one of this room; the in-place update would add it anyway, so such a room is read again instead.
    if (textMessage.isDiscussionTextMessage()
        && !it->topLevelTextMessageIds().contains(textMessage.parentTextMessageId())) {
        // With top-level ids 3 and 4, a reply to message 5 removes the whole chart here, and the
        // next discussionChart() call loads it again.
        m_charts.erase(it);
        return;
    }
    it->onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(textMessage);
}

void DiscussionChartCache::onDeleted(const TextMessage &textMessage)
{
    const auto it = m_charts.find(textMessage.roomId());
    if (it != m_charts.end())
        it->onTextMessageDeleted_usedByDiscussionChartCacheOnly(textMessage);
}

void DiscussionChartCache::onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage)
{
    // The old state goes first, from its own room, which may differ from the new one. The insert
    // then looks up the new room afresh and may drop that chart.
    onDeleted(oldTextMessage);
    onInserted(newTextMessage);
}

QByteArray DiscussionChartCache::toByteArray() const
{
    ArgList args;
    for (auto it = m_charts.cbegin(); it != m_charts.cend(); ++it) {
        args.appendInt64(it.key());
        args.appendByteArray(it.value().toByteArray());
    }
    return args.toByteArray();
}

bool DiscussionChartCache::fromByteArray(const QByteArray &bytes)
{
    ArgReader reader(bytes);
    // Filled apart from the live table, so a failure halfway leaves the held charts as they were.
    // If a room id occurs twice, the later chart replaces the earlier one.
    QHash<qint64, DiscussionChart> charts;
    while (reader.hasNext()) {
        const qint64 roomId = reader.readInt64();
        const QByteArray chartBytes = reader.readByteArray();
        // Checked before decoding, so a pair that could not be read in full never reaches the
        // chart decoder; the error is logged after the loop.
        if (reader.hasError())
            break;
        const DiscussionChart chart = DiscussionChart::fromByteArray(chartBytes);
        if (chart.isNull())
            return false; // the decoder has said why
        charts.insert(roomId, chart);
    }
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return false;
    }
    m_charts = std::move(charts);
    return true;
}

} // namespace storage_cache_impl
