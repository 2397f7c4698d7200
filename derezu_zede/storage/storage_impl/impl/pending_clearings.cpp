#include "pending_clearings.h"

#include "commit_gate.h"

#include <algorithm>
#include <limits>

namespace storage_impl {

void PendingClearings::load(qint64 roomId, qint64 firstTextMessageId, qint64 lastTextMessageId)
{
    m_marks->emplace(roomId, firstTextMessageId, lastTextMessageId);
}

void PendingClearings::onStored(qint64 roomId, qint64 firstTextMessageId, qint64 lastTextMessageId)
{
    const Mark mark(roomId, firstTextMessageId, lastTextMessageId);
    // The held steps replay the turn's storings and removals in order at its commit, so a clearing removed and
    // stored again in one turn is there after it. A rollback takes away only one that was not there before.
    const bool isNew = m_marks->insert(mark).second;
    CommitGate::afterCommit([marks = m_marks, mark] { marks->insert(mark); },
                            isNew ? CommitGate::Action([marks = m_marks, mark] { marks->erase(mark); })
                                  : CommitGate::Action());
}

void PendingClearings::onRemoved(qint64 roomId, qint64 firstTextMessageId, qint64 lastTextMessageId)
{
    const Mark mark(roomId, firstTextMessageId, lastTextMessageId);
    if (m_marks->count(mark) == 0)
        return;
    CommitGate::afterCommit([marks = m_marks, mark] { marks->erase(mark); });
}

bool PendingClearings::hasRoom(qint64 roomId) const
{
    const auto it =
        m_marks->lower_bound(Mark(roomId, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min()));
    return it != m_marks->end() && std::get<0>(*it) == roomId;
}

QList<std::pair<qint64, qint64>> PendingClearings::rangesOfRoom(qint64 roomId) const
{
    QList<std::pair<qint64, qint64>> ranges;
    for (auto it =
             m_marks->lower_bound(Mark(roomId, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min()));
         it != m_marks->end() && std::get<0>(*it) == roomId; ++it) {
        const qint64 first = std::get<1>(*it);
        const qint64 last = std::get<2>(*it);
        if (first > last)
            continue;
        // The marks come by their first key, so a range either joins the last one or starts after it.
        if (!ranges.isEmpty() && (first <= ranges.last().second || first - 1 == ranges.last().second))
            ranges.last().second = std::max(ranges.last().second, last);
        else
            ranges.append({first, last});
    }
    return ranges;
}

} // namespace storage_impl
