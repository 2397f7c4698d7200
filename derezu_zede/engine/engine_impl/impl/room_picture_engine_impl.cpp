/*
 * Writes room pictures through the picture DAO and emits an event after a write or a deletion.
 * Both overloads that save a picture first make sure the room exists and then go through store(),
 * which writes the picture and emits with m_announced set. A listener that asks for the picture
 * during that event is thus answered from memory.
 */
#include "room_picture_engine_impl.h"

#include "engine.h"
#include "engine_text.h"
#include "room_dao.h"
#include "room_engine_events.h"
#include "room_picture_dao.h"
#include "storage.h"

#include <QDateTime>
#include <QDebug>

namespace engine_impl {

// Without this reset, a rollback during an emission would leave roomPictureByRoomId() answering
// with a picture that the database has dropped.
RoomPictureEngineImpl::RoomPictureEngineImpl(Storage *storage, Engine *engine)
    : RoomPictureEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
    // A picture whose writes were rolled back is announced no more.
    connect(engine, &Engine::storageRolledBack, this, [this] { m_announced = RoomPicture(); });
}

EngineResult<void> RoomPictureEngineImpl::createOrUpdateRoomPicture(const RoomPicture &roomPicture)
{
    if (!roomExists(roomPicture.roomId()))
        return TESMAR_ENGINE_REFUSAL(RoomNotFound, roomPicture.roomId(),
                                     EngineText::roomNotFound(roomPicture.roomId()));
    store(roomPicture);
    return {};
}

EngineResult<void> RoomPictureEngineImpl::createOrUpdateRoomPicture(qint64 roomId, const QByteArray &imageData,
                                                                    const RoomPictureProperties &properties)
{
    if (!roomExists(roomId))
        return TESMAR_ENGINE_REFUSAL(RoomNotFound, roomId, EngineText::roomNotFound(roomId));
    // The old record is read only for its creation time: a picture created at 1000 and replaced at
    // 5000 keeps 1000, while a room's first picture gets 5000 for both times.
    const RoomPicture stored = roomPictureByRoomId(roomId);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    store(RoomPicture(roomId, imageData, properties, stored.isNull() ? now : stored.createdUtcMillis(), now));
    return {};
}

EngineResult<void> RoomPictureEngineImpl::deleteRoomPictureByRoomId(qint64 roomId)
{
    // Cleared first, so that a deletion made while the picture is being announced does not leave
    // its copy readable. Deleting a picture that was never there also succeeds and is announced.
    m_announced = RoomPicture();
    RoomPictureDao *dao = m_storage->roomPictureDao();
    dao->deleteRoomPictureByRoomId(roomId);
    if (!dao->selectRoomPictureByRoomId(roomId).isNull())
        return TESMAR_ENGINE_REFUSAL(NotDeleted, roomId, "Cannot delete the picture of roomId=", roomId);

    const RoomPictureDeletedEngineEvent event(roomId);
    emit engineEvent(event);
    return {};
}

RoomPicture RoomPictureEngineImpl::roomPictureByRoomId(qint64 roomId)
{
    if (!m_announced.isNull() && m_announced.roomId() == roomId)
        return m_announced;
    return m_storage->roomPictureDao()->selectRoomPictureByRoomId(roomId);
}

QMap<qint64, qint64> RoomPictureEngineImpl::roomPictureLastModifiedByRoomIds(const FlatSet<qint64> &roomIds)
{
    return m_storage->roomPictureDao()->selectRoomPictureLastModifiedByRoomIds(roomIds.values());
}

qint64 RoomPictureEngineImpl::roomPictureLastModifiedByRoomId(qint64 roomId)
{
    return m_storage->roomPictureDao()->selectRoomPictureLastModifiedByRoomId(roomId);
}

qint64 RoomPictureEngineImpl::roomPictureCount()
{
    return m_storage->roomPictureDao()->selectRoomPictureCount();
}

bool RoomPictureEngineImpl::roomExists(qint64 roomId) const
{
    return !m_storage->roomDao()->selectRoomByRoomId(roomId).isNull();
}

void RoomPictureEngineImpl::store(const RoomPicture &roomPicture)
{
    m_storage->roomPictureDao()->insertOrReplaceRoomPicture(roomPicture);

    const RoomPictureUpdatedEngineEvent event(roomPicture.roomId());
    // The event carries only the room id, so listeners have to ask for the picture. The copy is
    // set after the write and lives just for the emission; a nested store() clears it early, and
    // later reads then go to the DAO.
    m_announced = roomPicture;
    emit engineEvent(event);
    m_announced = RoomPicture();
}

} // namespace engine_impl
