#pragma once

#include <QtGlobal>

#include <QList>

#include <memory>
#include <set>
#include <tuple>
#include <utility>

namespace storage_impl {

// The stored clearings of rooms' histories that are not finished, as the reads of this connection see them: a read
// of a room without one leaves out the per-row condition that hides cleared rows, which would otherwise cost every
// row of every read. A clearing counts from the moment it is stored; one that is removed stops counting only once
// its removal is committed (a rollback brings the row back), and one whose storing is rolled back stops counting
// then. So the set may, for a moment, hold a room whose clearing is gone, never miss one that hides rows.
class PendingClearings
{
public:
    // Loads what is stored: at the start, before any read.
    void load(qint64 roomId, qint64 firstTextMessageId, qint64 lastTextMessageId);
    void onStored(qint64 roomId, qint64 firstTextMessageId, qint64 lastTextMessageId);
    void onRemoved(qint64 roomId, qint64 firstTextMessageId, qint64 lastTextMessageId);

    bool isEmpty() const { return m_marks->empty(); }
    bool hasRoom(qint64 roomId) const;
    // The ranges of keys that the room's clearings hide, lowest first, those that overlap or touch joined into one.
    QList<std::pair<qint64, qint64>> rangesOfRoom(qint64 roomId) const;

private:
    using Mark = std::tuple<qint64, qint64, qint64>;
    using Marks = std::set<Mark>;

    // Shared with the steps held until the turn is settled, which may run after this object is gone.
    std::shared_ptr<Marks> m_marks = std::make_shared<Marks>();
};

} // namespace storage_impl
