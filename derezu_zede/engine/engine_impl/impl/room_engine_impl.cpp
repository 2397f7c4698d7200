#include "room_engine_impl.h"

#include "attachment_dao.h"
#include "attachment_download_task_engine.h"
#include "attachment_upload_task_engine.h"
#include "engine.h"
#include "engine_text.h"
#include "room_dao.h"
#include "room_engine_events.h"
#include "room_picture_engine.h"
#include "storage.h"
#include "text_message_dao.h"
#include "text_message_engine.h"
#include "user_dao.h"
#include "user_to_room_relation_dao.h"
#include "user_to_room_relation_engine.h"

#include <QDateTime>
#include <QDebug>

namespace engine_impl {

RoomEngineImpl::RoomEngineImpl(Storage *storage, Engine *engine)
    : RoomEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
}

qint64 RoomEngineImpl::nextRoomId()
{
    return m_storage->roomDao()->nextRoomId();
}

void RoomEngineImpl::createRoom(const Room &room, const UserToRoomRelationSet &userToRoomRelations)
{
    if (room.isNull()) {
        qCritical() << "Wrong room argument:" << room.toString();
        return;
    }
    if (userToRoomRelations.isEmpty()) {
        qCritical() << "Wrong userToRoomRelations argument: is empty";
        return;
    }
    RoomDao *roomDao = m_storage->roomDao();
    if (!roomDao->selectRoomByRoomId(room.roomId()).isNull()) {
        qCritical() << "Room already exists with roomId=" << room.roomId();
        return;
    }
    // Every membership is checked before anything is written, so a bad one leaves no room behind.
    UserDao *userDao = m_storage->userDao();
    for (const UserToRoomRelation &relation : userToRoomRelations.relations()) {
        if (userDao->selectUserByUserId(relation.userId()).isNull()) {
            qCritical() << "Wrong UserToRoomRelation: user not found by userId:" << relation.userId();
            return;
        }
        if (relation.roomId() != room.roomId()) {
            qCritical() << "Wrong UserToRoomRelation: userToRoomRelation.roomId() != room.roomId()";
            return;
        }
    }

    roomDao->insertOrReplaceRoom(room);
    UserToRoomRelationDao *relationDao = m_storage->userToRoomRelationDao();
    for (const UserToRoomRelation &relation : userToRoomRelations.relations())
        relationDao->insertOrReplaceUserToRoomRelation(relation);

    const RoomCreatedEngineEvent event(room.roomId());
    emit engineEvent(event);
}

void RoomEngineImpl::createPrivateRoom(qint64 userId, qint64 otherUserId)
{
    // A chat with oneself would be a room of one member, and a new one on every call.
    if (userId == otherUserId) {
        qCritical() << "Wrong arguments: a private room needs two different users, userId=" << userId;
        return;
    }
    if (m_storage->userDao()->selectUserByUserId(otherUserId).isNull()) {
        qCritical().nospace() << "User not found by user-id=" << otherUserId;
        return;
    }
    RoomEngine *roomEngine = m_engine->roomEngine();
    if (!roomEngine->findPrivateRoomByUserIds(userId, otherUserId).isNull()) {
        qCritical() << "Private room already exists";
        return;
    }

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const Room room(roomEngine->nextRoomId(), RoomType::Private, QString(), RoomProperties(), now, now);
    const UserToRoomRelationSet relations(QList<UserToRoomRelation>{
        UserToRoomRelation(userId, room.roomId(), UserToRoomRelationProperties()),
        UserToRoomRelation(otherUserId, room.roomId(), UserToRoomRelationProperties()),
    });
    roomEngine->createRoom(room, relations);
}

void RoomEngineImpl::updateRoom(const Room &room)
{
    RoomDao *roomDao = m_storage->roomDao();
    if (roomDao->selectRoomByRoomId(room.roomId()).isNull()) {
        qCritical() << EngineText::roomNotFound(room.roomId());
        return;
    }
    roomDao->insertOrReplaceRoom(room);

    const RoomUpdatedEngineEvent event(room.roomId());
    emit engineEvent(event);
}

void RoomEngineImpl::deleteRoomByRoomId(qint64 roomId)
{
    const Room room = m_engine->roomEngine()->roomByRoomId(roomId);
    if (room.isNull()) {
        qCritical() << EngineText::roomNotFound(roomId);
        return;
    }
    qDebug() << "Start deleting the room:" << room.toString();

    // Both read before anything goes: the members hear of the deletion, and the attachment store removes the
    // files of these attachments when the room's event arrives.
    const QList<qint64> usersToNotify =
        m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByRoomId(roomId).userIds().values();
    AttachmentDao *attachmentDao = m_storage->attachmentDao();
    const FlatSet<qint64> deletedAttachmentIds =
        EntityIdToLastModifiedMap::entityIds(attachmentDao->selectAttachmentIdToLastModifiedByRoomId(roomId));

    m_engine->roomPictureEngine()->deleteRoomPictureByRoomId(roomId);
    deleteAttachmentTransferTasks(deletedAttachmentIds);
    // Attachments and messages go without an event each: the room's event announces them all.
    attachmentDao->deleteAttachmentsByRoomId(roomId);
    m_storage->textMessageDao()->deleteTextMessagesByRoomId(roomId);
    m_engine->userToRoomRelationEngine()->deleteUserToRoomRelationsByRoomId(roomId);
    RoomDao *roomDao = m_storage->roomDao();
    roomDao->deleteRoomByRoomId(roomId);

    if (!roomDao->selectRoomByRoomId(roomId).isNull()) {
        qCritical() << "Cannot delete room:" << room.toString();
        return;
    }
    qDebug() << "Room deleted successfully:" << room.toString();
    const RoomDeletedEngineEvent event(roomId, deletedAttachmentIds.values(), usersToNotify);
    emit engineEvent(event);
}

void RoomEngineImpl::clearChatHistory(qint64 roomId, const TimeRange &range)
{
    const Room room = m_engine->roomEngine()->roomByRoomId(roomId);
    if (room.isNull()) {
        qCritical() << EngineText::roomNotFound(roomId);
        return;
    }
    if (range.isNull() || range.start() > range.end()) {
        qCritical() << "Wrong range argument:" << range.toString();
        return;
    }
    qDebug() << "Start clearing chat history in:" << room.toString();

    TextMessageDao *textMessageDao = m_storage->textMessageDao();
    const EntityIdRange idRange = textMessageDao->selectTopLevelTextMessageIdsByRoomIdAndCreatedTime(roomId, range);
    if (idRange.isNull())
        return;

    // Each discussion before its top-level message. A discussion goes whole with its top-level message, also
    // its messages written after the range.
    const DiscussionChart chart = m_engine->textMessageEngine()->discussionChartRowsByRoomId(roomId);
    QList<qint64> textMessageIds;
    for (qint64 topLevelTextMessageId : chart.topLevelTextMessageIds()) {
        if (!idRange.contains(topLevelTextMessageId))
            continue;
        textMessageIds.append(chart.discussionTextMessageIds(topLevelTextMessageId).values());
        textMessageIds.append(topLevelTextMessageId);
    }
    if (textMessageIds.isEmpty())
        return;

    AttachmentDao *attachmentDao = m_storage->attachmentDao();
    QList<qint64> attachmentIds;
    for (qint64 textMessageId : std::as_const(textMessageIds))
        attachmentIds.append(attachmentDao->selectAttachmentsByTextMessageId(textMessageId).attachmentIds().values());
    const FlatSet<qint64> deletedAttachmentIds(attachmentIds);

    deleteAttachmentTransferTasks(deletedAttachmentIds);
    for (qint64 textMessageId : std::as_const(textMessageIds)) {
        attachmentDao->deleteAttachmentsByTextMessageId(textMessageId);
        textMessageDao->deleteTextMessageByTextMessageId(textMessageId);
    }

    const QList<qint64> usersToNotify =
        m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByRoomId(roomId).userIds().values();
    const ChatHistoryClearedEngineEvent event(roomId, deletedAttachmentIds.values(), usersToNotify);
    emit engineEvent(event);
}

void RoomEngineImpl::deleteAttachmentTransferTasks(const FlatSet<qint64> &attachmentIds)
{
    m_engine->attachmentUploadTaskEngine()->deleteAttachmentUploadTasksByAttachmentIds(attachmentIds);
    m_engine->attachmentDownloadTaskEngine()->deleteAttachmentDownloadTasksByAttachmentIds(attachmentIds);
}

Room RoomEngineImpl::roomByRoomId(qint64 roomId)
{
    return m_storage->roomDao()->selectRoomByRoomId(roomId);
}

Room RoomEngineImpl::findPrivateRoomByUserIds(qint64 userId, qint64 otherUserId) const
{
    if (userId == otherUserId)
        return Room();
    UserToRoomRelationDao *relationDao = m_storage->userToRoomRelationDao();
    const UserToRoomRelationSet relations = relationDao->selectUserToRoomRelationsByUserId(userId);
    const UserToRoomRelationSet otherRelations = relationDao->selectUserToRoomRelationsByUserId(otherUserId);
    RoomDao *roomDao = m_storage->roomDao();
    // Both sets ascend by room id, so the first shared private room is the one with the lowest id.
    for (const UserToRoomRelation &relation : relations.relations()) {
        if (otherRelations.find(otherUserId, relation.roomId()).isNull())
            continue;
        const Room room = roomDao->selectRoomByRoomId(relation.roomId());
        if (room.isNull()) {
            qCritical() << "Foreign key violation. Must never happen.";
            return Room();
        }
        if (room.roomType() == RoomType::Private)
            return room;
    }
    return Room();
}

RoomSet RoomEngineImpl::roomsByRoomIds(const QList<qint64> &roomIds)
{
    return allRooms().filteredByRoomIds(roomIds);
}

RoomSet RoomEngineImpl::roomsByUserId(qint64 userId)
{
    const UserToRoomRelationSet relations =
        m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByUserId(userId);
    return roomsByRoomIds(relations.roomIds().values());
}

RoomSet RoomEngineImpl::roomsByUserIdAndRoomType(qint64 userId, const RoomType &roomType)
{
    QList<Room> rooms;
    const RoomSet userRooms = roomsByUserId(userId);
    for (const Room &room : userRooms.rooms()) {
        if (room.roomType() == roomType)
            rooms.append(room);
    }
    return RoomSet(rooms);
}

FlatSet<qint64> RoomEngineImpl::roomIdsByUserIdAndRoomType(qint64 userId, const RoomType &roomType)
{
    return roomsByUserIdAndRoomType(userId, roomType).roomIds();
}

RoomSet RoomEngineImpl::allRooms()
{
    return RoomSet(m_storage->roomDao()->selectAllRooms());
}

bool RoomEngineImpl::isUserInRoom(qint64 userId, qint64 roomId)
{
    // A membership counts only while its room exists.
    return !m_storage->userToRoomRelationDao()->selectUserToRoomRelationByUserIdAndRoomId(userId, roomId).isNull()
        && !m_storage->roomDao()->selectRoomByRoomId(roomId).isNull();
}

} // namespace engine_impl
