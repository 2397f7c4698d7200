/*
 * Answers the three room picture requests directly from what the engines hold at that moment. A
 * write either deletes or stores, depending on whether picture bytes came, and an engine refusal
 * becomes the error text of the answer. The reads serve a client's cache: one digest covers the
 * pictures of all the user's rooms, and a single lookup compares last-modified times before it
 * sends any picture bytes.
 */
#include "room/room_picture_handlers.h"

#include "byte_array_writer.h"
#include "engine.h"
#include "engine_text.h"
#include "room_engine.h"
#include "room_picture_engine.h"
#include "zuredu_dovado.h"

#include <QCryptographicHash>

using namespace client_server_protocol;

namespace network_message_processor_impl {

// QMap iterates in ascending key order, so the same pictures give the same bytes whatever order
// they were inserted in. Three pictures make 3 * 16 = 48 bytes of records; an empty map hashes
// empty input and still yields a 20-byte digest, not an empty array.
QByteArray roomPicturesChecksum(const QMap<qint64, qint64> &roomIdToLastModified)
{
    QByteArray records;
    records.reserve(16 * roomIdToLastModified.size());
    for (auto it = roomIdToLastModified.cbegin(); it != roomIdToLastModified.cend(); ++it) {
        ByteArrayWriter::appendInt64(records, it.key());
        ByteArrayWriter::appendInt64(records, it.value());
    }
    return QCryptographicHash::hash(records, QCryptographicHash::Sha1);
}

Response *SetRoomPictureRequestHandler::handle()
{
    Engine *engine = m_server->engine();
    const qint64 roomId = m_request.roomId();
    const auto roomNotFound = [&] {
        return new SetRoomPictureResponse(m_request.requestId(), ResponseError(EngineText::roomNotFound(roomId)));
    };
    RoomPictureEngine *pictures = engine->roomPictureEngine();
    if (m_request.roomPictureData().isEmpty()) {
        // Deleting a picture does not look the room up, so the handler does.
        if (engine->roomEngine()->roomByRoomId(roomId).isNull())
            return roomNotFound();
        const EngineResult<void> deleted = pictures->deleteRoomPictureByRoomId(roomId);
        if (deleted.logIfRefused())
            return new SetRoomPictureResponse(m_request.requestId(), ResponseError(deleted.refusal().text()));
        return new SetRoomPictureResponse(m_request.requestId(), ResponseError());
    }
    // The refusal's entity id has to be this room's as well: a RoomNotFound about some other id
    // falls through to the logged path below.
    const EngineResult<void> stored =
        pictures->createOrUpdateRoomPicture(roomId, m_request.roomPictureData(), m_request.roomPictureProperties());
    // A missing room is answered unlogged; any other refusal is a fault.
    if (stored.refusal().reason() == EngineRefusal::Reason::RoomNotFound && stored.refusal().entityId() == roomId)
        return roomNotFound();
    if (stored.logIfRefused())
        return new SetRoomPictureResponse(m_request.requestId(), ResponseError(stored.refusal().text()));
    return new SetRoomPictureResponse(m_request.requestId(), ResponseError());
}

Response *RoomPictureRequestHandler::handle()
{
    Engine *engine = m_server->engine();
    const qint64 roomId = m_request.roomId();
    using Status = RoomPictureResponse::Status;
    // Room ids are easily guessed; an outsider learns nothing, not even whether the room has a picture.
    if (!engine->roomEngine()->isUserInRoom(m_userId, roomId))
        return new RoomPictureResponse(m_request.requestId(), Status::StatusNotFound, roomId, RoomPicture());

    RoomPictureEngine *pictures = engine->roomPictureEngine();
    const qint64 lastModified = pictures->roomPictureLastModifiedByRoomId(roomId);
    // -1 means no picture and must be tested before the comparison below; otherwise a client that
    // sends -1 would be told its copy is current.
    if (lastModified == -1)
        return new RoomPictureResponse(m_request.requestId(), Status::StatusNotFound, roomId, RoomPicture());
    // Any other time than the client's, older or newer, sends the picture.
    if (lastModified == m_request.roomPictureLastModifiedUtcMillis())
        return new RoomPictureResponse(m_request.requestId(), Status::StatusNotModified, roomId, RoomPicture());
    return new RoomPictureResponse(m_request.requestId(), Status::CreatedOrUpdated, roomId,
                                   pictures->roomPictureByRoomId(roomId));
}

Response *RoomPicturesChecksumRequestHandler::handle()
{
    Engine *engine = m_server->engine();
    // The ids come from the user's own rooms, not from the request, so a client cannot widen the
    // digest to other rooms.
    const FlatSet<qint64> roomIds = engine->roomEngine()->roomsByUserId(m_userId).roomIds();
    return new RoomPicturesChecksumResponse(
        m_request.requestId(),
        roomPicturesChecksum(engine->roomPictureEngine()->roomPictureLastModifiedByRoomIds(roomIds)));
}

} // namespace network_message_processor_impl
