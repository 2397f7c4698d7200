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
#include "stored_record_change.h"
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

EngineResult<void> RoomEngineImpl::createRoom(const Room &room, const UserToRoomRelationSet &userToRoomRelations)
{
    if (room.isNull())
        return TESMAR_ENGINE_REFUSAL(InvalidArgument, room.roomId(), "Wrong room argument:", room.toString());
    if (userToRoomRelations.isEmpty()) {
        return TESMAR_ENGINE_REFUSAL(InvalidArgument, room.roomId(), "Wrong userToRoomRelations argument: is empty");
    }
    RoomDao *roomDao = m_storage->roomDao();
    if (!roomDao->selectRoomByRoomId(room.roomId()).isNull())
        return TESMAR_ENGINE_REFUSAL(AlreadyExists, room.roomId(), "Room already exists with roomId=", room.roomId());
    // Every membership is checked before anything is written, so a bad one leaves no room behind.
    UserDao *userDao = m_storage->userDao();
    for (const UserToRoomRelation &relation : userToRoomRelations.relations()) {
        if (userDao->selectUserByUserId(relation.userId()).isNull()) {
            return TESMAR_ENGINE_REFUSAL(UserNotFound, relation.userId(),
                                         "Wrong UserToRoomRelation: user not found by userId:", relation.userId());
        }
        if (relation.roomId() != room.roomId()) {
            return TESMAR_ENGINE_REFUSAL(InvalidArgument, relation.roomId(),
                                         "Wrong UserToRoomRelation: userToRoomRelation.roomId() != room.roomId()");
        }
    }

    roomDao->insertOrReplaceRoom(room);
    UserToRoomRelationDao *relationDao = m_storage->userToRoomRelationDao();
    for (const UserToRoomRelation &relation : userToRoomRelations.relations())
        relationDao->insertOrReplaceUserToRoomRelation(relation);

    const RoomCreatedEngineEvent event(room.roomId());
    emit engineEvent(event);
    return {};
}

EngineResult<qint64> RoomEngineImpl::createPrivateRoom(qint64 userId, qint64 otherUserId)
{
    // A chat with oneself would be a room of one member, and a new one on every call.
    if (userId == otherUserId) {
        return TESMAR_ENGINE_REFUSAL(InvalidArgument, userId,
                                     "Wrong arguments: a private room needs two different users, userId=", userId);
    }
    if (m_storage->userDao()->selectUserByUserId(otherUserId).isNull())
        return TESMAR_ENGINE_REFUSAL_NOSPACE(UserNotFound, otherUserId, "User not found by user-id=", otherUserId);
    RoomEngine *roomEngine = m_engine->roomEngine();
    if (!roomEngine->findPrivateRoomByUserIds(userId, otherUserId).isNull())
        return TESMAR_ENGINE_REFUSAL(AlreadyShared, otherUserId, "Private room already exists");

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const Room room(roomEngine->nextRoomId(), RoomType::Private, QString(), RoomProperties(), now, now);
    const UserToRoomRelationSet relations(QList<UserToRoomRelation>{
        UserToRoomRelation(userId, room.roomId(), UserToRoomRelationProperties()),
        UserToRoomRelation(otherUserId, room.roomId(), UserToRoomRelationProperties()),
    });
    EngineResult<void> created = roomEngine->createRoom(room, relations);
    if (created.isRefused())
        return created.refusal();
    return room.roomId();
}

EngineResult<void> RoomEngineImpl::updateRoom(const Room &room)
{
    RoomDao *roomDao = m_storage->roomDao();
    if (roomDao->selectRoomByRoomId(room.roomId()).isNull())
        return TESMAR_ENGINE_REFUSAL(RoomNotFound, room.roomId(), EngineText::roomNotFound(room.roomId()));
    storeUpdatedRoom(room);
    return {};
}

EngineResult<void> RoomEngineImpl::changeRoom(qint64 roomId, const RoomChange &change)
{
    // The refusals below are made in lambdas: their log lines name this function all the same.
    const EngineLogPlace place = TESMAR_ENGINE_LOG_PLACE;
    return applyStoredRecordChange(
        m_storage->roomDao()->selectRoomByRoomId(roomId),
        [&] { return TESMAR_ENGINE_REFUSAL_AT(place, RoomNotFound, roomId, EngineText::roomNotFound(roomId)); }, change,
        [&](const Room &room) {
            return room.roomId() == roomId
                ? EngineRefusal()
                : TESMAR_ENGINE_REFUSAL_AT(place, InvalidArgument, roomId,
                                           "changeRoom refused, the change gave roomId=", room.roomId(),
                                           "for roomId=", roomId);
        },
        [&](const Room &room) {
            storeUpdatedRoom(room);
            return EngineResult<void>();
        });
}

void RoomEngineImpl::storeUpdatedRoom(const Room &room)
{
    m_storage->roomDao()->insertOrReplaceRoom(room);

    const RoomUpdatedEngineEvent event(room.roomId());
    emit engineEvent(event);
}

EngineResult<void> RoomEngineImpl::deleteRoomByRoomId(qint64 roomId)
{
    const Room room = m_engine->roomEngine()->roomByRoomId(roomId);
    if (room.isNull())
        return TESMAR_ENGINE_REFUSAL(RoomNotFound, roomId, EngineText::roomNotFound(roomId));
    qDebug() << "Start deleting the room:" << room.toString();

    // Both read before anything goes: the members hear of the deletion, and the attachment store removes the
    // files of these attachments when the room's event arrives.
    const QList<qint64> usersToNotify =
        m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByRoomId(roomId).userIds().values();
    AttachmentDao *attachmentDao = m_storage->attachmentDao();
    const FlatSet<qint64> deletedAttachmentIds =
        EntityIdToLastModifiedMap::entityIds(attachmentDao->selectAttachmentIdToLastModifiedByRoomId(roomId));

    // A picture the storage kept is logged; the room goes all the same.
    m_engine->roomPictureEngine()->deleteRoomPictureByRoomId(roomId).refusal().log();
    deleteAttachmentTransferTasks(deletedAttachmentIds);
    // Attachments and messages go without an event each: the room's event announces them all.
    attachmentDao->deleteAttachmentsByRoomId(roomId);
    m_storage->textMessageDao()->deleteTextMessagesByRoomId(roomId);
    m_engine->userToRoomRelationEngine()->deleteUserToRoomRelationsByRoomId(roomId);
    RoomDao *roomDao = m_storage->roomDao();
    roomDao->deleteRoomByRoomId(roomId);

    if (!roomDao->selectRoomByRoomId(roomId).isNull())
        return TESMAR_ENGINE_REFUSAL(NotDeleted, roomId, "Cannot delete room:", room.toString());
    qDebug() << "Room deleted successfully:" << room.toString();
    const RoomDeletedEngineEvent event(roomId, deletedAttachmentIds.values(), usersToNotify);
    emit engineEvent(event);
    return {};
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
