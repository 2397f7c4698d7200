#pragma once

#include "entity_enumerations.h"
#include "flat_set.h"

#include <QHash>
#include <QHashFunctions>
#include <QtGlobal>

// Issue statuses index the chart's message sets.
inline size_t qHash(const IssueStatus &status, size_t seed = 0)
{
    return qHash(status.toInt(), seed);
}

// What the issues passing an issue filter add up to: their message ids by status, their rooms, authors and
// assignees.
class IssueChart
{
public:
    IssueChart() = default;
    IssueChart(const QHash<IssueStatus, FlatSet<qint64>> &textMessageIdsByIssueStatus, const FlatSet<qint64> &roomIds,
               const FlatSet<qint64> &authorUserIds, const FlatSet<qint64> &assigneeUserIds)
        : m_textMessageIdsByIssueStatus(textMessageIdsByIssueStatus)
        , m_roomIds(roomIds)
        , m_authorUserIds(authorUserIds)
        , m_assigneeUserIds(assigneeUserIds)
    {
    }

    const QHash<IssueStatus, FlatSet<qint64>> &textMessageIdsByIssueStatus() const
    {
        return m_textMessageIdsByIssueStatus;
    }
    const FlatSet<qint64> &roomIds() const { return m_roomIds; }
    const FlatSet<qint64> &authorUserIds() const { return m_authorUserIds; }
    const FlatSet<qint64> &assigneeUserIds() const { return m_assigneeUserIds; }

private:
    QHash<IssueStatus, FlatSet<qint64>> m_textMessageIdsByIssueStatus;
    FlatSet<qint64> m_roomIds;
    FlatSet<qint64> m_authorUserIds;
    FlatSet<qint64> m_assigneeUserIds;
};
