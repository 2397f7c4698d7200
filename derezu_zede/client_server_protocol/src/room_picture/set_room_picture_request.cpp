#include "set_room_picture_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetRoomPictureRequest::SetRoomPictureRequest()
    : Request(NetworkMessageType::SetRoomPictureRequest)
{
}

SetRoomPictureRequest::SetRoomPictureRequest(quint32 requestId, qint64 roomId, const QByteArray &roomPictureData,
                                             const RoomPictureProperties &roomPictureProperties)
    : Request(NetworkMessageType::SetRoomPictureRequest, requestId)
    , m_roomId(roomId)
    , m_roomPictureData(roomPictureData)
    , m_roomPictureProperties(roomPictureProperties)
{
}

auto SetRoomPictureRequest::wireFields()
{
    using R = SetRoomPictureRequest;
    // The properties have no fields: written empty, and whatever bytes arrive read as the one record.
    return messageFields(
        MessageForm{.nullLabel = "isNull()"}, field<"roomId()">(&R::m_roomId),
        field<"roomPictureData().size()">(&R::m_roomPictureData),
        field<"roomPictureProperties()", PackedWire<RoomPictureProperties>>(&R::m_roomPictureProperties));
}

TESMAR_MESSAGE_CODEC(SetRoomPictureRequest)

SetRoomPictureResponse::SetRoomPictureResponse()
    : Response(NetworkMessageType::SetRoomPictureResponse)
{
}

SetRoomPictureResponse::SetRoomPictureResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetRoomPictureResponse, requestId, error)
{
}

auto SetRoomPictureResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetRoomPictureResponse)

} // namespace client_server_protocol
