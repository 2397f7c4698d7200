#include "room_engine_impl.h"

#include "attachment_dao.h"
#include "attachment_download_task_engine.h"
#include "attachment_upload_task_engine.h"
#include "commit_gate.h"
#include "data_layer_exception.h"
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
#include <QElapsedTimer>
#include <QPointer>

#include <limits>

namespace engine_impl {

RoomEngineImpl::RoomEngineImpl(Storage *storage, Engine *engine)
    : RoomEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
    // One batch a turn, so that the requests of everyone else are served between them.
    m_clearingTimer.setSingleShot(true);
    m_clearingTimer.setInterval(0);
    connect(&m_clearingTimer, &QTimer::timeout, this, &RoomEngineImpl::removeNextClearedBatch);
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

    // A clearing of the room that is not finished ends here: the rows it hides go with the room's, and the
    // attachment store removes their files with the others. The caches drop the room's entries with its rows.
    TextMessageDao *textMessageDao = m_storage->textMessageDao();
    for (ChatHistoryClearing clearing = textMessageDao->selectNextChatHistoryClearing(roomId - 1);
         clearing.roomId == roomId; clearing = textMessageDao->selectNextChatHistoryClearing(roomId - 1))
        textMessageDao->deleteChatHistoryClearing(roomId, clearing.range);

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
    textMessageDao->deleteTextMessagesByRoomId(roomId);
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
    QElapsedTimer turn;
    turn.start();

    TextMessageDao *textMessageDao = m_storage->textMessageDao();
    const EntityIdRange idRange = textMessageDao->selectTopLevelTextMessageIdsByRoomIdAndCreatedTime(roomId, range);
    // Reversed when no top-level message was created within the range, only before and after it.
    if (idRange.isNull() || idRange.firstEntityId() > idRange.lastEntityId())
        return;

    // The clearing is stored in this turn, whatever the size of the room: from its commit on, every read leaves
    // the top-level messages of the range out with their whole discussions (also their messages written after
    // the range) and attachments. The caches drop what they derived from this room's rows, and nothing else. The
    // rows, transfer tasks and files go in batches in later turns.
    textMessageDao->insertChatHistoryClearing(roomId, idRange);
    // The answers read before and still under way learn of it ahead of anything the commit lets out after them.
    CommitGate::afterCommitFirst([engine = QPointer<RoomEngineImpl>(this), roomId,
                                  range = std::make_pair(idRange.firstEntityId(), idRange.lastEntityId())] {
        if (!engine)
            return;
        for (auto it = engine->m_clearingWatches.find(roomId);
             it != engine->m_clearingWatches.end() && it.key() == roomId;) {
            if (const std::shared_ptr<ClearedRanges> watch = it.value().lock()) {
                watch->append(range);
                ++it;
            } else {
                it = engine->m_clearingWatches.erase(it);
            }
        }
    });
    const QList<qint64> usersToNotify =
        m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByRoomId(roomId).userIds().values();
    const ChatHistoryClearedEngineEvent event(roomId, QList<qint64>(), usersToNotify);
    emit engineEvent(event);
    startClearingBatchesAfterCommit(turn);
}

void RoomEngineImpl::resumeChatHistoryClearings()
{
    if (hasUnfinishedChatHistoryClearings())
        m_clearingTimer.start();
}

bool RoomEngineImpl::hasUnfinishedChatHistoryClearings()
{
    return m_storage->textMessageDao()->selectNextChatHistoryClearing(std::numeric_limits<qint64>::min()).roomId != 0;
}

std::shared_ptr<const RoomEngine::ClearedRanges> RoomEngineImpl::watchChatHistoryClearings(qint64 roomId)
{
    for (auto it = m_clearingWatches.find(roomId); it != m_clearingWatches.end() && it.key() == roomId;)
        it = it.value().expired() ? m_clearingWatches.erase(it) : std::next(it);
    auto watch = std::make_shared<ClearedRanges>();
    m_clearingWatches.insert(roomId, watch);
    return watch;
}

void RoomEngineImpl::removeNextClearedBatch()
{
    QElapsedTimer slice;
    slice.start();
    try {
        TextMessageDao *textMessageDao = m_storage->textMessageDao();
        AttachmentDao *attachmentDao = m_storage->attachmentDao();
        do {
            // A batch of each room's first clearing in turn, so that the clearings of one room, however many, keep
            // no other room's waiting for longer than a round.
            ChatHistoryClearing clearing = textMessageDao->selectNextChatHistoryClearing(m_lastClearedRoomId);
            if (clearing.roomId == 0 && m_lastClearedRoomId != std::numeric_limits<qint64>::min())
                clearing = textMessageDao->selectNextChatHistoryClearing(std::numeric_limits<qint64>::min());
            if (clearing.roomId == 0)
                return;
            m_lastClearedRoomId = clearing.roomId;
            const QList<qint64> textMessageIds =
                textMessageDao->selectClearedTextMessageIds(clearing.roomId, clearing.range, kClearedRowsPerBatch);
            if (textMessageIds.size() < kClearedRowsPerBatch) {
                // This batch takes the last of its rows (or they are gone, or its room with them): the mark has
                // nothing left to hide once they go.
                textMessageDao->deleteChatHistoryClearing(clearing.roomId, clearing.range);
                qDebug() << "Chat history clearing finished in room" << clearing.roomId;
                if (textMessageIds.isEmpty())
                    continue;
            }
            const FlatSet<qint64> deletedAttachmentIds =
                attachmentDao->selectAllAttachmentIdsByTextMessageIds(textMessageIds);
            // Tasks before their attachments, attachments before their messages, as the keys require.
            deleteAttachmentTransferTasks(deletedAttachmentIds);
            attachmentDao->deleteAttachmentsByTextMessageIds(textMessageIds);
            textMessageDao->deleteTextMessagesByTextMessageIds(textMessageIds);
            // Nobody is told again: the members heard of the clearing when it was stored. The files go after this
            // turn's commit, or by the start's sweep when the process ends first.
            if (!deletedAttachmentIds.isEmpty()) {
                const ChatHistoryClearedEngineEvent event(clearing.roomId, deletedAttachmentIds.values(),
                                                          QList<qint64>());
                emit engineEvent(event);
            }
        } while (slice.elapsed() < kClearingSliceBudgetMsec);
    } catch (const DataLayerException &exception) {
        // None of the turn's deletions stays behind (a batch's attachments gone and their messages not, files whose
        // rows come back). The mark stays and keeps hiding the rows; the next start takes the batches up again.
        CommitGate::rollBack();
        qCritical().noquote() << "Removing the rows of a cleared chat history stopped:" << exception.toString();
        return;
    }
    startClearingBatchesAfterCommit(slice);
}

void RoomEngineImpl::startClearingBatchesAfterCommit(const QElapsedTimer &turn)
{
    // A turn whose commit fails is rolled back, and its batch would only fail again in the next turn, and the next:
    // the batches stop instead, as after a write that fails.
    CommitGate::afterCommit([engine = QPointer<RoomEngineImpl>(this), turn] {
        if (engine)
            engine->m_clearingTimer.start(int(qMin(turn.elapsed(), kClearingPauseCapMsec)));
    });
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
