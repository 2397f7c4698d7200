/*
 * Declares the events that tell listeners which room or membership has changed. They carry ids
 * instead of the entities, so a listener that needs the room or relation itself has to obtain it
 * elsewhere. Events that remove something shared by several users also bring the list of users to
 * notify. As with the other event classes, each field list feeds TESMAR_ENGINE_EVENT_FIELDS, and
 * clone() copies the fields, lists included, into an object that can outlive the operation.
 */
#pragma once

// Events of rooms, room pictures, chat histories and memberships.

#include "engine_event.h"

#include <QList>
#include <QtGlobal>

class RoomCreatedEngineEvent : public EngineEvent
{
// The field name is also the source of the accessor and member: roomId here is what the text code
// reads as m_roomId.
#define RoomCreatedEngineEvent_FIELDS(F) F(qint64, roomId, {}, Value)
    TESMAR_ENGINE_EVENT_FIELDS(RoomCreated)
};

class RoomUpdatedEngineEvent : public EngineEvent
{
#define RoomUpdatedEngineEvent_FIELDS(F) F(qint64, roomId, {}, Value)
    TESMAR_ENGINE_EVENT_FIELDS(RoomUpdated)
};

// The room's messages and attachments went with it; this one event announces them all.
class RoomDeletedEngineEvent : public EngineEvent
{
// The attachment ids are labelled Size and the users Value: the first list can be read in full
// from the event but is printed as a count.
#define RoomDeletedEngineEvent_FIELDS(F)                                                                               \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(QList<qint64>, deletedAttachmentIds, {}, Size)                                                                   \
    F(QList<qint64>, usersToNotify, {}, Value)
    TESMAR_ENGINE_EVENT_FIELDS(RoomDeleted)
};

// Also announces a picture that is new: there is no separate event for it.
class RoomPictureUpdatedEngineEvent : public EngineEvent
{
#define RoomPictureUpdatedEngineEvent_FIELDS(F) F(qint64, roomId, {}, Value)
    TESMAR_ENGINE_EVENT_FIELDS(RoomPictureUpdated)
};

// Unlike the deletion of a room, this event has no list of users to notify, just the room id.
class RoomPictureDeletedEngineEvent : public EngineEvent
{
#define RoomPictureDeletedEngineEvent_FIELDS(F) F(qint64, roomId, {}, Value)
    TESMAR_ENGINE_EVENT_FIELDS(RoomPictureDeleted)
};

// The removed messages and attachments are announced only by this event.
class ChatHistoryClearedEngineEvent : public EngineEvent
{
// Has the same fields in the same order as RoomDeletedEngineEvent, but a kind of its own, so a
// listener tells a cleared history from a removed room by type().
#define ChatHistoryClearedEngineEvent_FIELDS(F)                                                                        \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(QList<qint64>, deletedAttachmentIds, {}, Size)                                                                   \
    F(QList<qint64>, usersToNotify, {}, Value)
    TESMAR_ENGINE_EVENT_FIELDS(ChatHistoryCleared)
};

class UserToRoomRelationCreatedEngineEvent : public EngineEvent
{
// A membership is identified by the pair of user and room. Both ids have the same type, so their
// order matters when the event is constructed.
#define UserToRoomRelationCreatedEngineEvent_FIELDS(F)                                                                 \
    F(qint64, userId, {}, Value)                                                                                       \
    F(qint64, roomId, {}, Value)
    TESMAR_ENGINE_EVENT_FIELDS(UserToRoomRelationCreated)
};

class UserToRoomRelationUpdatedEngineEvent : public EngineEvent
{
// Holds no old or new state, just the pair of ids: the event says that the relation changed, not
// what changed in it.
#define UserToRoomRelationUpdatedEngineEvent_FIELDS(F)                                                                 \
    F(qint64, userId, {}, Value)                                                                                       \
    F(qint64, roomId, {}, Value)
    TESMAR_ENGINE_EVENT_FIELDS(UserToRoomRelationUpdated)
};

class UserToRoomRelationDeletedEngineEvent : public EngineEvent
{
// Adds the users to notify to the pair, so listeners can take the recipients from the event after
// the relation has been removed.
#define UserToRoomRelationDeletedEngineEvent_FIELDS(F)                                                                 \
    F(qint64, userId, {}, Value)                                                                                       \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(QList<qint64>, usersToNotify, {}, Value)
    TESMAR_ENGINE_EVENT_FIELDS(UserToRoomRelationDeleted)
};
