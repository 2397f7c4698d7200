#pragma once

#include "entity_enumerations.h"
#include "flat_set.h"
#include "text_message_properties.h"

#include <QHashFunctions>
#include <QList>
#include <QtGlobal>

// The query of the issue overview: which issues pass by author, room, assignee, type, status and priority. An
// empty criterion lets everything through.
class IssueFilter
{
public:
    IssueFilter() = default;
    IssueFilter(const FlatSet<qint64> &authorUserIds, const FlatSet<qint64> &roomIds,
                const QList<qint64> &assigneeUserIds, const FlatSet<IssueType> &issueTypes,
                const FlatSet<IssueStatus> &issueStatuses, const FlatSet<TextMessagePriority> &priorities,
                bool includeUnassignedIssues);

    const FlatSet<qint64> &authorUserIds() const { return m_authorUserIds; }
    const FlatSet<qint64> &roomIds() const { return m_roomIds; }
    const QList<qint64> &assigneeUserIds() const { return m_assigneeUserIds; }
    const FlatSet<IssueType> &issueTypes() const { return m_issueTypes; }
    const FlatSet<IssueStatus> &issueStatuses() const { return m_issueStatuses; }
    const FlatSet<TextMessagePriority> &priorities() const { return m_priorities; }
    bool includeUnassignedIssues() const { return m_includeUnassignedIssues; }

    // Whether the issue of this author in this room, with these properties, passes.
    bool matches(qint64 authorUserId, qint64 roomId, const TextMessageProperties &properties) const;

    // Agrees with equality; the hash of a filter used as a QHash key.
    size_t hashValue(size_t seed) const;

    friend bool operator==(const IssueFilter &, const IssueFilter &) = default;
    friend size_t qHash(const IssueFilter &filter, size_t seed = 0) { return filter.hashValue(seed); }

private:
    FlatSet<qint64> m_authorUserIds;
    FlatSet<qint64> m_roomIds;
    QList<qint64> m_assigneeUserIds;
    FlatSet<IssueType> m_issueTypes;
    FlatSet<IssueStatus> m_issueStatuses;
    FlatSet<TextMessagePriority> m_priorities;
    bool m_includeUnassignedIssues = false;
};
