#pragma once

#include <QSet>
#include <QtGlobal>

#include <memory>

namespace storage_cache_impl {

// The rooms and readers whose cached answers the writes of the open turn changed: what a rollback of the turn drops,
// so that the rest of the caches stays. Emptied when the turn is settled either way.
class TurnWrites
{
public:
    struct Touched {
        QSet<qint64> roomIds;
        // Users whose read marks changed on messages of any room, or whose rooms changed.
        QSet<qint64> readerUserIds;
        // A write whose reach the caches do not follow (they were emptied at it).
        bool everything = false;
    };

    void addRoom(qint64 roomId)
    {
        if (Touched *touched = openTurn())
            touched->roomIds.insert(roomId);
    }
    void addReader(qint64 userId)
    {
        if (Touched *touched = openTurn())
            touched->readerUserIds.insert(userId);
    }
    void addEverything()
    {
        if (Touched *touched = openTurn())
            touched->everything = true;
    }
    // What the turn touched so far; the record starts empty again.
    Touched take();

private:
    // The record of the open turn, emptied when the turn is settled; null while no turn holds writes, as there is
    // nothing to roll back then.
    Touched *openTurn();

    struct State {
        Touched touched;
        bool isSettling = false;
    };
    // Empties the record once the open turn is settled, or the turn a step of its settling opened.
    static void emptyWhenSettled(const std::shared_ptr<State> &state);
    // Shared with the step run when the turn is settled, which may come after this object is gone.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace storage_cache_impl
