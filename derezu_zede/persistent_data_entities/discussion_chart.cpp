/*
 * Maintains the two-level message structure of one room as messages are inserted, updated and
 * deleted. Both update methods ask canApply first and then keep three containers in step:
 * top-level ids, discussion ids by parent, and creation times by message. The queries read these
 * containers directly, and the byte form is left to DiscussionChartSerializer.
 */
#include "discussion_chart.h"

#include "discussion_chart_serializer.h"
#include "text_message.h"

#include <QDebug>

DiscussionChart::DiscussionChart(qint64 roomId, const FlatSet<qint64> &topLevelTextMessageIds,
                                 const QMap<qint64, FlatSet<qint64>> &discussions,
                                 const QMap<qint64, qint64> &createdUtcMillis)
    : m_isNull(false)
    , m_roomId(roomId)
    , m_topLevelTextMessageIds(topLevelTextMessageIds)
    , m_discussionTextMessageIdsByTopLevelTextMessageId(discussions)
    , m_createdUtcMillisByTextMessageId(createdUtcMillis)
{
}

bool DiscussionChart::hasDiscussion(qint64 topLevelTextMessageId) const
{
    return m_discussionTextMessageIdsByTopLevelTextMessageId.contains(topLevelTextMessageId);
}

FlatSet<qint64> DiscussionChart::discussionTextMessageIds(qint64 topLevelTextMessageId) const
{
    return m_discussionTextMessageIdsByTopLevelTextMessageId.value(topLevelTextMessageId);
}

bool DiscussionChart::canApply(const TextMessage &textMessage) const
{
    // Tested before the room, because a null chart has room id 0 and would otherwise match a
    // message with that id.
    if (m_isNull) {
        qCritical() << "The modifier method cannot be called on a null DiscussionChart.";
        return false;
    }
    if (textMessage.roomId() != m_roomId) {
        qCritical() << "Wrong roomId";
        return false;
    }
    return true;
}

void DiscussionChart::onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(const TextMessage &textMessage)
{
    if (!canApply(textMessage))
        return;
    const qint64 id = textMessage.textMessageId();
    if (textMessage.isDiscussionTextMessage()) {
        const qint64 parentId = textMessage.parentTextMessageId();
        // The parent is entered even if it has not been seen itself, so a reply may come first. On
        // an empty chart, message 7 under parent 5 gives top level {5}, discussions {5: {7}} and a
        // creation time for 7 only.
        m_topLevelTextMessageIds.insert(parentId);
        m_discussionTextMessageIdsByTopLevelTextMessageId[parentId].insert(id);
    } else {
        m_topLevelTextMessageIds.insert(id);
    }
    // Replaces an earlier time, so applying the same message twice leaves the chart as it was.
    m_createdUtcMillisByTextMessageId.insert(id, textMessage.createdUtcMillis());
}

void DiscussionChart::onTextMessageDeleted_usedByDiscussionChartCacheOnly(const TextMessage &textMessage)
{
    if (!canApply(textMessage))
        return;
    const qint64 id = textMessage.textMessageId();
    // Takes out the id alone: an entry for the discussion under it stays until its replies are
    // deleted.
    m_topLevelTextMessageIds.remove(id);
    if (textMessage.isDiscussionTextMessage()) {
        // Uses find because operator[] would create an empty discussion for an unknown parent.
        const auto it = m_discussionTextMessageIdsByTopLevelTextMessageId.find(textMessage.parentTextMessageId());
        if (it != m_discussionTextMessageIdsByTopLevelTextMessageId.end()) {
            // With {5: {7}}, deleting 7 drops the entry for 5, so hasDiscussion(5) turns false
            // while 5 stays top level.
            it->remove(id);
            // A discussion never stays behind empty.
            if (it->isEmpty())
                m_discussionTextMessageIdsByTopLevelTextMessageId.erase(it);
        }
    }
    m_createdUtcMillisByTextMessageId.remove(id);
}

DiscussionChart DiscussionChart::fromByteArray(const QByteArray &bytes)
{
    return DiscussionChartSerializer::fromByteArray(bytes);
}

QByteArray DiscussionChart::toByteArray() const
{
    return DiscussionChartSerializer::toByteArray(*this);
}
