#pragma once

// Rooms: public rooms with their first members, private chats of two users, and the deletion of a room or of
// part of its history with everything that hangs on it. Every change is announced.

#include "engine_result.h"
#include "entity_enumerations.h"
#include "flat_set.h"
#include "room.h"
#include "room_set.h"
#include "time_range.h"
#include "user_to_room_relation_set.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class RoomEngine : public QObject
{
public:
    explicit RoomEngine(QObject *parent)
        : QObject(parent)
    {
    }

    // A fresh id from the room counter; each call consumes one.
    virtual qint64 nextRoomId() = 0;
    // Stores a new room and its first memberships, which are not announced one by one. Refused for the null
    // room, an empty set, a room id already stored, a member that does not exist or a membership of another room.
    virtual EngineResult<void> createRoom(const Room &room, const UserToRoomRelationSet &userToRoomRelations) = 0;
    // The private chat of two distinct users, both members, neither a moderator; answers its id. Refused when the
    // other user does not exist (before an id is drawn), when both ids are the same or when the two already
    // share a private chat.
    virtual EngineResult<qint64> createPrivateRoom(qint64 userId, qint64 otherUserId) = 0;
    // Replaces the stored room as passed; refused when the room does not exist.
    virtual EngineResult<void> updateRoom(const Room &room) = 0;
    // What a caller changes in a stored room: the new room made from the stored one (same id), or nothing to
    // leave the stored room as it is.
    using RoomChange = std::function<std::optional<Room>(const Room &stored)>;
    // Reads the room, hands it to the change and stores what the change made as updateRoom does; one read serves
    // both. Refused with RoomNotFound, before the change is called, when the room is missing.
    virtual EngineResult<void> changeRoom(qint64 roomId, const RoomChange &change) = 0;
    // Deletes the room with its picture, transfer tasks, attachments, messages and memberships. Refused for a
    // missing room.
    virtual EngineResult<void> deleteRoomByRoomId(qint64 roomId) = 0;
    // Clears the top-level messages created within the range, with their whole discussions and attachments: they
    // are hidden from every read at once, and their rows and files are removed in batches in later turns.
    // Refused for a missing room and for a null or reversed range.
    virtual void clearChatHistory(qint64 roomId, const TimeRange &range) = 0;
    // Takes up the batches of the clearings that a previous run stored and did not finish.
    virtual void resumeChatHistoryClearings() = 0;
    // Whether a stored clearing still hides rows that are not removed yet (their attachments' files are still theirs).
    virtual bool hasUnfinishedChatHistoryClearings() = 0;
    // The ranges of top-level message ids that the clearings of the room's history committed from now on hide, each
    // added as its clearing commits (ahead of whatever that commit lets out): for an answer read now and finished
    // turns later, which must not show what a clearing committed meanwhile hides. Main thread only.
    using ClearedRanges = QList<std::pair<qint64, qint64>>;
    virtual std::shared_ptr<const ClearedRanges> watchChatHistoryClearings(qint64 roomId) = 0;
    // The null room when absent.
    virtual Room roomByRoomId(qint64 roomId) = 0;
    // The private chat the two users share (the lowest id when there are several); the null room when none.
    virtual Room findPrivateRoomByUserIds(qint64 userId, qint64 otherUserId) const = 0;
    virtual RoomSet roomsByRoomIds(const QList<qint64> &roomIds) = 0;
    // The rooms the user is a member of.
    virtual RoomSet roomsByUserId(qint64 userId) = 0;
    virtual RoomSet roomsByUserIdAndRoomType(qint64 userId, const RoomType &roomType) = 0;
    virtual FlatSet<qint64> roomIdsByUserIdAndRoomType(qint64 userId, const RoomType &roomType) = 0;
    virtual RoomSet allRooms() = 0;
    // False also for a membership whose room no longer exists.
    virtual bool isUserInRoom(qint64 userId, qint64 roomId) = 0;
};
