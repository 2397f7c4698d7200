#pragma once

#include "flat_set.h"

#include <QByteArray>
#include <QMap>
#include <QtGlobal>

class TextMessage;

// The two-level structure of one room's messages: its top-level messages, the discussion (thread) messages under
// each top-level message, and every message's creation time. Answers discussion questions without reading the
// messages. The storage cache keeps one chart per room current through the two update operations; everybody
// else only reads charts.
class DiscussionChart
{
public:
    DiscussionChart() = default;
    DiscussionChart(qint64 roomId, const FlatSet<qint64> &topLevelTextMessageIds,
                    const QMap<qint64, FlatSet<qint64>> &discussions, const QMap<qint64, qint64> &createdUtcMillis);

    bool isNull() const { return m_isNull; }
    qint64 roomId() const { return m_roomId; }
    const FlatSet<qint64> &topLevelTextMessageIds() const { return m_topLevelTextMessageIds; }
    const QMap<qint64, FlatSet<qint64>> &discussionTextMessageIdsByTopLevelTextMessageId() const
    {
        return m_discussionTextMessageIdsByTopLevelTextMessageId;
    }
    const QMap<qint64, qint64> &createdUtcMillisByTextMessageId() const { return m_createdUtcMillisByTextMessageId; }

    // True when the discussion map has an entry for the id, whatever it holds.
    bool hasDiscussion(qint64 topLevelTextMessageId) const;
    // The discussion messages under the id; empty when there is no entry.
    FlatSet<qint64> discussionTextMessageIds(qint64 topLevelTextMessageId) const;

    void onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(const TextMessage &textMessage);
    void onTextMessageDeleted_usedByDiscussionChartCacheOnly(const TextMessage &textMessage);

    // The byte form of DiscussionChartSerializer; bytes that do not decode give the null chart.
    static DiscussionChart fromByteArray(const QByteArray &bytes);
    QByteArray toByteArray() const;

private:
    // Refuses changes of the null chart and of another room's messages, with a critical line.
    bool canApply(const TextMessage &textMessage) const;

    bool m_isNull = true;
    qint64 m_roomId = 0;
    FlatSet<qint64> m_topLevelTextMessageIds;
    QMap<qint64, FlatSet<qint64>> m_discussionTextMessageIdsByTopLevelTextMessageId;
    QMap<qint64, qint64> m_createdUtcMillisByTextMessageId;
};
