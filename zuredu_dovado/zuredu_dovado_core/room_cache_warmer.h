#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

class Engine;

// Fills, right after the server starts listening, what the first page of each room and the first message
// written into it would otherwise load from the database on the main thread: the room's discussion chart (the
// comment counts of a page) and its authors (the first create, the users chart of a login). On a large database
// those loads take up to a second for one room, and every client of the server waits behind them.
//
// The work runs on the main thread in slices of a few milliseconds (at least one room each), one per turn of the
// event loop, so the clients that connect meanwhile are served between the rooms. It does not run on a worker:
// the caches belong to the main thread, and with the rollback journal a second connection reading a room for
// half a second would hold off the main thread's commits for as long.
class RoomCacheWarmer : public QObject
{
    Q_OBJECT

public:
    // How long one slice goes on taking the next room; one room alone may take longer.
    static constexpr qint64 kSliceBudgetMsec = 10;

    RoomCacheWarmer(Engine *engine, QObject *parent);

    // Takes the rooms there are now and starts with the first slice in the next turn of the event loop; a second
    // call does nothing.
    void start();
    bool isFinished() const { return m_finished; }
    // The rooms whose caches were filled.
    int warmedRoomCount() const { return m_warmedRoomCount; }

signals:
    // Every room taken at the start is warm, or a database failure ended the warm-up early.
    void finished();

private:
    void warmNextSlice();
    void finish();

    Engine *m_engine;
    QTimer m_sliceTimer;
    QElapsedTimer m_elapsed;
    QList<qint64> m_roomIds;
    qsizetype m_nextRoom = 0;
    int m_warmedRoomCount = 0;
    bool m_started = false;
    bool m_finished = false;
};
