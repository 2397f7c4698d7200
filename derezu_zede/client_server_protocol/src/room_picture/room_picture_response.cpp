#include "room_picture_response.h"

#include "message_fields.h"
#include "room_picture_wire.h"

namespace client_server_protocol {

namespace {

// The status travels as its number and prints by its name.
struct RoomPictureStatusWire : MessageWire<RoomPictureResponse::Status> {
    static QString text(RoomPictureResponse::Status status) { return status.name(); }
};

} // namespace

RoomPictureResponse::RoomPictureResponse()
    : Response(NetworkMessageType::RoomPictureResponse)
{
}

RoomPictureResponse::RoomPictureResponse(quint32 requestId, Status status, qint64 roomId,
                                         const RoomPicture &roomPicture)
    : Response(NetworkMessageType::RoomPictureResponse, requestId, ResponseError())
    , m_status(status)
    , m_roomId(roomId)
    , m_roomPicture(roomPicture)
{
}

auto RoomPictureResponse::wireFields()
{
    using R = RoomPictureResponse;
    return messageFields(WithoutErrorSlot(), field<"m_status", RoomPictureStatusWire>(&R::m_status),
                         field<"m_roomId">(&R::m_roomId),
                         field<"m_roomPicture.toString()", RoomPictureWire>(&R::m_roomPicture));
}

TESMAR_MESSAGE_CODEC(RoomPictureResponse)

} // namespace client_server_protocol
