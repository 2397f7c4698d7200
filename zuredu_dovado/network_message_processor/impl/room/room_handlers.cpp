#include "room/room_handlers.h"

#include "engine.h"
#include "engine_text.h"
#include "room_engine.h"
#include "user_engine.h"
#include "user_to_room_relation_engine.h"
#include "zuredu_dovado.h"

#include <QDateTime>
#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

const QString &emptyRoomNameText()
{
    static const QString text = QStringLiteral("Room name is empty.");
    return text;
}

const QString &cannotCreateRoomText()
{
    static const QString text = QStringLiteral("Cannot create room in database.");
    return text;
}

qint64 nowUtcMillis()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The room as stored with new properties (or name) and modified now.
Room modifiedRoom(Room room)
{
    room.setLastModifiedUtcMillis(nowUtcMillis());
    return room;
}

// Changes the stored room through the engine and answers whether the room was missing; that refusal is the
// handler's to answer (and log, where it does), any other is logged here.
bool isRoomMissing(Engine *engine, qint64 roomId, const RoomEngine::RoomChange &change)
{
    const EngineResult<void> changed = engine->roomEngine()->changeRoom(roomId, change);
    if (changed.refusal().reason() != EngineRefusal::Reason::RoomNotFound || changed.refusal().entityId() != roomId) {
        changed.refusal().log();
        return false;
    }
    return true;
}

// The stored room with new properties, modified now.
Room withProperties(const Room &room, const RoomProperties &properties)
{
    Room changed = modifiedRoom(room);
    changed.setProperties(properties);
    return changed;
}

// One of a public room's self-service flags. Setting the value it already has writes nothing, so no client is
// told to synchronise for nothing.
template <class Response>
Response *setRoomFlag(Engine *engine, quint32 requestId, qint64 roomId, bool value,
                      bool (RoomProperties::*flag)() const, void (RoomProperties::*setFlag)(bool))
{
    const bool missing = isRoomMissing(engine, roomId, [&](const Room &room) -> std::optional<Room> {
        if ((room.properties().*flag)() == value)
            return std::nullopt;
        RoomProperties properties = room.properties();
        (properties.*setFlag)(value);
        return withProperties(room, properties);
    });
    if (missing) {
        const QString text = EngineText::roomNotFound(roomId);
        qCritical().noquote() << text;
        return new Response(requestId, ResponseError(text));
    }
    return new Response(requestId, ResponseError());
}

} // namespace

Response *CreatePublicRoomRequestHandler::handle()
{
    const QString roomName = m_request.roomName().trimmed();
    if (roomName.isEmpty())
        return new CreatePublicRoomResponse(m_request.requestId(), ResponseError(emptyRoomNameText()));

    RoomEngine *rooms = m_server->engine()->roomEngine();
    const qint64 roomId = rooms->nextRoomId();
    const qint64 now = nowUtcMillis();
    UserToRoomRelationProperties moderator;
    moderator.setIsModerator(true);
    if (rooms
            ->createRoom(Room(roomId, RoomType::Public, roomName, RoomProperties(), now, now),
                         UserToRoomRelationSet({UserToRoomRelation(m_userId, roomId, moderator)}))
            .logIfRefused()) {
        return new CreatePublicRoomResponse(m_request.requestId(), ResponseError(cannotCreateRoomText()));
    }
    return new CreatePublicRoomResponse(m_request.requestId(), roomId);
}

Response *CreatePrivateRoomRequestHandler::handle()
{
    Engine *engine = m_server->engine();
    RoomEngine *rooms = engine->roomEngine();
    const qint64 otherUserId = m_request.userId();

    const Room room = rooms->findPrivateRoomByUserIds(m_userId, otherUserId);
    if (room.isNull()) {
        const EngineResult<qint64> created = rooms->createPrivateRoom(m_userId, otherUserId);
        if (!created.isRefused())
            return new CreatePrivateRoomResponse(m_request.requestId(), created.value());
        // The permission check does not look for the other user: a missing one is the client's mistake, told
        // back to it unlogged; any other refusal is a fault.
        const EngineRefusal &refusal = created.refusal();
        if (refusal.reason() == EngineRefusal::Reason::UserNotFound && refusal.entityId() == otherUserId) {
            return new CreatePrivateRoomResponse(m_request.requestId(),
                                                 ResponseError(EngineText::userNotFound(otherUserId)));
        }
        refusal.log();
        return new CreatePrivateRoomResponse(m_request.requestId(), ResponseError(cannotCreateRoomText()));
    }

    // The chat exists: only a requester who archived it may open it again, with the defaults of a new member.
    bool isArchived = false;
    const EngineResult<void> reopened = engine->userToRoomRelationEngine()->changeUserToRoomRelation(
        m_userId, room.roomId(),
        [&](const UserToRoomRelation &relation) -> std::optional<UserToRoomRelationProperties> {
            isArchived = relation.properties().isArchived();
            if (!isArchived)
                return std::nullopt;
            return UserToRoomRelationProperties();
        });
    if (reopened.refusal().reason() == EngineRefusal::Reason::UserToRoomRelationNotFound) {
        return new CreatePrivateRoomResponse(
            m_request.requestId(), ResponseError(EngineText::userToRoomRelationNotFound(m_userId, room.roomId())));
    }
    if (!isArchived) {
        return new CreatePrivateRoomResponse(
            m_request.requestId(), ResponseError(QStringLiteral("UserToRoomRelationState::Abandoned expected")), -1);
    }
    return new CreatePrivateRoomResponse(m_request.requestId(), room.roomId());
}

Response *ClonePublicRoomRequestHandler::handle()
{
    const QString roomName = m_request.clonedRoomName().trimmed();
    if (roomName.isEmpty())
        return new ClonePublicRoomResponse(m_request.requestId(), ResponseError(emptyRoomNameText()), -1);

    Engine *engine = m_server->engine();
    RoomEngine *rooms = engine->roomEngine();
    const qint64 sourceRoomId = m_request.roomIdToBeCloned();
    if (rooms->roomByRoomId(sourceRoomId).isNull())
        return new ClonePublicRoomResponse(m_request.requestId(), ResponseError(EngineText::roomNotFound(sourceRoomId)),
                                           -1);

    const qint64 roomId = rooms->nextRoomId();
    QList<UserToRoomRelation> members;
    for (const UserToRoomRelation &source :
         engine->userToRoomRelationEngine()->userToRoomRelationsByRoomId(sourceRoomId)) {
        UserToRoomRelationProperties properties = source.properties();
        if (source.userId() == m_userId)
            properties.setIsModerator(true);
        members.append(UserToRoomRelation(source.userId(), roomId, properties));
    }
    // The source's own settings, picture and messages stay with the source.
    const qint64 now = nowUtcMillis();
    const EngineResult<void> created = rooms->createRoom(
        Room(roomId, RoomType::Public, roomName, RoomProperties(), now, now), UserToRoomRelationSet(members));
    if (created.logIfRefused())
        return new ClonePublicRoomResponse(m_request.requestId(), ResponseError(created.refusal().text()), -1);
    return new ClonePublicRoomResponse(m_request.requestId(), roomId);
}

Response *RenamePublicRoomRequestHandler::handle()
{
    const QString roomName = m_request.roomName().trimmed();
    if (roomName.isEmpty())
        return new RenamePublicRoomResponse(m_request.requestId(), ResponseError(emptyRoomNameText()));

    const qint64 roomId = m_request.roomId();
    const bool missing = isRoomMissing(m_server->engine(), roomId, [&](const Room &room) {
        Room renamed = modifiedRoom(room);
        renamed.setRoomName(roomName);
        return std::optional<Room>(renamed);
    });
    if (missing)
        return new RenamePublicRoomResponse(m_request.requestId(), ResponseError(EngineText::roomNotFound(roomId)));
    return new RenamePublicRoomResponse(m_request.requestId(), ResponseError());
}

Response *DeleteRoomRequestHandler::handle()
{
    Engine *engine = m_server->engine();
    const qint64 roomId = m_request.roomId();
    const EngineRefusal refusal = engine->roomEngine()->deleteRoomByRoomId(roomId).refusal();
    // A missing room is answered, not logged; a room the storage kept is logged as the engine words it and
    // answered with its words.
    if (refusal.reason() == EngineRefusal::Reason::RoomNotFound)
        return new DeleteRoomResponse(m_request.requestId(), ResponseError(EngineText::roomNotFound(roomId)));
    if (!refusal.isNull()) {
        refusal.log();
        return new DeleteRoomResponse(m_request.requestId(), ResponseError(refusal.text()));
    }
    qDebug().noquote() << QStringLiteral("Room Deleted, room ID: '%1', user '%2'")
                              .arg(roomId)
                              .arg(engine->userEngine()->userByUserId(m_userId).userName());
    return new DeleteRoomResponse(m_request.requestId(), ResponseError());
}

Response *ClearChatHistoryRequestHandler::handle()
{
    // A minimum age is -1 (none) or a real age; any other negative value would reach into the future.
    if (m_request.minTopLevelTextMessageAgeMillis() < -1) {
        return new ClearChatHistoryResponse(
            m_request.requestId(), ResponseError(QStringLiteral("Minimum message age must be -1 or not negative.")));
    }
    // A minimum age is measured from now.
    const TimeRange range = m_request.toLocalTimeTopLevelTextMessageCreatedTimeRange();
    if (range.isNull() || range.start() > range.end()) {
        return new ClearChatHistoryResponse(m_request.requestId(),
                                            ResponseError(QStringLiteral("Time range to clear is empty.")));
    }

    // The clearing is stored in the request's own turn, so the success answer, held until that turn commits, never
    // tells of a clearing that a stop or a failed commit could still take back; the range is hidden from that commit
    // on. Its rows and files go in later turns, taken up again by the next start when the process ended first. The
    // room's rule has found the room in this turn.
    m_server->engine()->roomEngine()->clearChatHistory(m_request.roomId(), range);
    return new ClearChatHistoryResponse(m_request.requestId(), ResponseError());
}

Response *SetAutoAddNewUsersToRoomRequestHandler::handle()
{
    return setRoomFlag<SetAutoAddNewUsersToRoomResponse>(
        m_server->engine(), m_request.requestId(), m_request.roomId(), m_request.autoAddNewUsersToRoom(),
        &RoomProperties::autoAddNewUsersToThisRoom, &RoomProperties::setAutoAddNewUsersToThisRoom);
}

Response *SetCanUsersSelfAddToRoomRequestHandler::handle()
{
    return setRoomFlag<SetCanUsersSelfAddToRoomResponse>(
        m_server->engine(), m_request.requestId(), m_request.roomId(), m_request.canUsersSelfAddToRoom(),
        &RoomProperties::canUserSelfAddToThisRoom, &RoomProperties::setCanUserSelfAddToThisRoom);
}

Response *SetCanUsersSelfRemoveFromRoomRequestHandler::handle()
{
    return setRoomFlag<SetCanUsersSelfRemoveFromRoomResponse>(
        m_server->engine(), m_request.requestId(), m_request.roomId(), m_request.canUsersSelfRemoveFromRoom(),
        &RoomProperties::canUserSelfRemoveFromThisRoom, &RoomProperties::setCanUserSelfRemoveFromThisRoom);
}

Response *SetSpecificRoomPermissionsRequestHandler::handle()
{
    const qint64 roomId = m_request.roomId();
    // Written even when nothing changes.
    const bool missing = isRoomMissing(m_server->engine(), roomId, [this](const Room &room) {
        RoomProperties properties = room.properties();
        properties.setSpecificRoomPermissions(m_request.specificRoomPermissions());
        return std::optional<Room>(withProperties(room, properties));
    });
    if (missing) {
        return new SetSpecificRoomPermissionsResponse(m_request.requestId(),
                                                      ResponseError(EngineText::roomNotFound(roomId)));
    }
    return new SetSpecificRoomPermissionsResponse(m_request.requestId(), ResponseError());
}

Response *RoomsByRoomIdsRequestHandler::handle()
{
    Engine *engine = m_server->engine();
    UserToRoomRelationEngine *relations = engine->userToRoomRelationEngine();
    // Administrators too see only their own rooms here.
    const RoomSet rooms = engine->roomEngine()
                              ->roomsByRoomIds(m_request.roomIds().values())
                              .filteredByRoomIds(relations->roomIdsByUserId(m_userId));
    const UserToRoomRelationSet members = relations->userToRoomRelationsByRoomIds(rooms.roomIds().values());
    return new RoomsByRoomIdsResponse(m_request.requestId(), rooms, members);
}

} // namespace network_message_processor_impl
