/*
 * Tests an issue against a filter of authors, rooms, assignees, types, statuses and priorities,
 * and hashes the filter. An issue must satisfy every criterion, while the values within one
 * criterion are alternatives, and an empty set or list sets no limit of its own. Issues without
 * assignees are governed by a separate flag, which also changes what an empty assignee list means.
 */
#include "issue_filter.h"

#include <algorithm>

namespace {

size_t combine(size_t hash, size_t value)
{
    // The shifts feed the earlier hash back in, so the result depends on the order in which values
    // are combined.
    return hash ^ (value + 0x9e3779b9u + (hash << 6) + (hash >> 2));
}

size_t hashIds(const QList<qint64> &ids, size_t seed)
{
    // An empty list returns the seed unchanged.
    size_t hash = seed;
    for (const qint64 id : ids)
        hash = combine(hash, qHash(id, seed));
    return hash;
}

template <typename Enum>
size_t hashEnums(const FlatSet<Enum> &values, size_t seed)
{
    size_t hash = seed;
    for (const Enum &value : values)
        hash = combine(hash, qHash(value.toInt(), seed));
    return hash;
}

} // namespace

IssueFilter::IssueFilter(const FlatSet<qint64> &authorUserIds, const FlatSet<qint64> &roomIds,
                         const QList<qint64> &assigneeUserIds, const FlatSet<IssueType> &issueTypes,
                         const FlatSet<IssueStatus> &issueStatuses, const FlatSet<TextMessagePriority> &priorities,
                         bool includeUnassignedIssues)
    : m_authorUserIds(authorUserIds)
    , m_roomIds(roomIds)
    , m_assigneeUserIds(assigneeUserIds)
    , m_issueTypes(issueTypes)
    , m_issueStatuses(issueStatuses)
    , m_priorities(priorities)
    , m_includeUnassignedIssues(includeUnassignedIssues)
{
}

bool IssueFilter::matches(qint64 authorUserId, qint64 roomId, const TextMessageProperties &properties) const
{
    if (!m_authorUserIds.isEmpty() && !m_authorUserIds.contains(authorUserId))
        return false;
    if (!m_roomIds.isEmpty() && !m_roomIds.contains(roomId))
        return false;
    // With the flag set and no wanted assignees this block still runs: any_of over the empty list
    // is false, so unassigned issues pass and assigned ones fail. With 5 wanted and the flag off,
    // an issue assigned to 5 and 8 passes and an unassigned one fails.
    if (m_includeUnassignedIssues || !m_assigneeUserIds.isEmpty()) {
        const FlatSet<qint64> &assignees = properties.issueAssignees();
        if (assignees.isEmpty()) {
            if (!m_includeUnassignedIssues)
                return false;
        } else {
            // The issue's assignees are sorted: one bisection per wanted assignee.
            const bool shared = std::any_of(m_assigneeUserIds.cbegin(), m_assigneeUserIds.cend(),
                                            [&](qint64 id) { return assignees.contains(id); });
            if (!shared)
                return false;
        }
    }
    if (!m_issueTypes.isEmpty() && !m_issueTypes.contains(properties.issueType()))
        return false;
    if (!m_issueStatuses.isEmpty() && !m_issueStatuses.contains(properties.issueStatus()))
        return false;
    if (!m_priorities.isEmpty() && !m_priorities.contains(properties.priority()))
        return false;
    return true;
}

size_t IssueFilter::hashValue(size_t seed) const
{
    // Covers the same seven members that matches() consults. The wanted assignees are a plain list
    // and enter in list order, so the same ids in another order can hash differently.
    return qHash(m_includeUnassignedIssues ? 1 : 2, seed) + hashIds(m_authorUserIds.values(), seed)
        + hashIds(m_roomIds.values(), seed) + hashIds(m_assigneeUserIds, seed) + hashEnums(m_issueTypes, seed)
        + hashEnums(m_issueStatuses, seed) + hashEnums(m_priorities, seed);
}
