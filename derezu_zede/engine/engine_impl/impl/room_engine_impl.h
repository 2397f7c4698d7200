#pragma once

#include "room_engine.h"

#include <QElapsedTimer>
#include <QMultiHash>
#include <QTimer>

#include <limits>

class Engine;
class EngineEvent;
class Storage;

namespace engine_impl {

class RoomEngineImpl : public RoomEngine
{
    Q_OBJECT

public:
    // engine: the facade, which is also the parent.
    RoomEngineImpl(Storage *storage, Engine *engine);

    qint64 nextRoomId() override;
    EngineResult<void> createRoom(const Room &room, const UserToRoomRelationSet &userToRoomRelations) override;
    EngineResult<qint64> createPrivateRoom(qint64 userId, qint64 otherUserId) override;
    EngineResult<void> updateRoom(const Room &room) override;
    EngineResult<void> changeRoom(qint64 roomId, const RoomChange &change) override;
    EngineResult<void> deleteRoomByRoomId(qint64 roomId) override;
    void clearChatHistory(qint64 roomId, const TimeRange &range) override;
    void resumeChatHistoryClearings() override;
    bool hasUnfinishedChatHistoryClearings() override;
    std::shared_ptr<const ClearedRanges> watchChatHistoryClearings(qint64 roomId) override;
    Room roomByRoomId(qint64 roomId) override;
    Room findPrivateRoomByUserIds(qint64 userId, qint64 otherUserId) const override;
    RoomSet roomsByRoomIds(const QList<qint64> &roomIds) override;
    RoomSet roomsByUserId(qint64 userId) override;
    RoomSet roomsByUserIdAndRoomType(qint64 userId, const RoomType &roomType) override;
    FlatSet<qint64> roomIdsByUserIdAndRoomType(qint64 userId, const RoomType &roomType) override;
    RoomSet allRooms() override;
    bool isUserInRoom(qint64 userId, qint64 roomId) override;

signals:
    void engineEvent(const EngineEvent &event);

private:
    // Stores the room over the one that exists and announces it.
    void storeUpdatedRoom(const Room &room);
    // The transfer tasks of the attachments, uploads first, each announced by its own engine.
    void deleteAttachmentTransferTasks(const FlatSet<qint64> &attachmentIds);
    // One turn's batches of the rows that stored clearings hide, until the turn's budget is spent; a clearing's
    // mark goes when none of its rows is left.
    void removeNextClearedBatch();
    // The next turn's batches, once this turn's writes are committed; none when they are rolled back. turn: since
    // when this turn has been running.
    void startClearingBatchesAfterCommit(const QElapsedTimer &turn);

    // A turn removes batches of rows while it has spent less than its budget: however large the cleared range,
    // the others' requests wait for one turn of a few milliseconds at most. Between two turns the main thread is
    // left to the others for as long as the last one took with its commit, so the removal takes at most half of it
    // whatever the machine's speed, and requests that came meanwhile are all served before the next turn.
    static constexpr int kClearedRowsPerBatch = 50;
    static constexpr qint64 kClearingSliceBudgetMsec = 5;
    static constexpr qint64 kClearingPauseCapMsec = 200;

    Storage *m_storage;
    Engine *m_engine;
    QTimer m_clearingTimer;
    // The room whose clearing the last batch took rows of; the next batch takes the next room's.
    qint64 m_lastClearedRoomId = std::numeric_limits<qint64>::min();
    // The answers under way that watch a room's clearings; those gone are dropped as the room's next watch is made
    // or its next clearing commits.
    QMultiHash<qint64, std::weak_ptr<ClearedRanges>> m_clearingWatches;
};

} // namespace engine_impl
