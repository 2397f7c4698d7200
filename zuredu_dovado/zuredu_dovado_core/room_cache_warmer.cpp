#include "room_cache_warmer.h"

#include "data_layer_exception.h"
#include "engine.h"
#include "room_engine.h"
#include "room_set.h"
#include "text_message_engine.h"

#include <QDebug>

RoomCacheWarmer::RoomCacheWarmer(Engine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
    m_sliceTimer.setSingleShot(true);
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &RoomCacheWarmer::warmNextSlice);
}

void RoomCacheWarmer::start()
{
    if (m_started)
        return;
    m_started = true;
    m_elapsed.start();
    // A room created later fills its caches as its first messages are written; one deleted meanwhile costs an
    // empty read.
    m_roomIds = m_engine->roomEngine()->allRooms().roomIds().values();
    m_sliceTimer.start();
}

void RoomCacheWarmer::warmNextSlice()
{
    TextMessageEngine *textMessages = m_engine->textMessageEngine();
    QElapsedTimer slice;
    slice.start();
    try {
        do {
            if (m_nextRoom >= m_roomIds.size()) {
                finish();
                return;
            }
            const qint64 roomId = m_roomIds.at(m_nextRoom++);
            // Both answers are kept by the storage cache; the copies returned here are dropped.
            textMessages->discussionChartRowsByRoomId(roomId);
            textMessages->userIdsWithTextMessagesInRoom(roomId);
            ++m_warmedRoomCount;
        } while (slice.elapsed() < kSliceBudgetMsec);
    } catch (const DataLayerException &exception) {
        // The rooms not reached load on their first use, as without the warm-up; the request that meets the same
        // failure reports it to its client.
        qCritical().noquote() << "The warm-up of the room caches stopped:" << exception.toString();
        finish();
        return;
    }
    m_sliceTimer.start();
}

void RoomCacheWarmer::finish()
{
    m_finished = true;
    // How long after the start a first page could still have waited for the database.
    if (!m_roomIds.isEmpty())
        qInfo().noquote() << QStringLiteral("Room caches warm: %1 of %2 rooms in %3 ms.")
                                 .arg(m_warmedRoomCount)
                                 .arg(m_roomIds.size())
                                 .arg(m_elapsed.elapsed());
    m_roomIds.clear();
    m_roomIds.squeeze();
    emit finished();
}
