#include "set_room_picture_request.h"

#include "message_fields.h"

namespace client_server_protocol {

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

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetRoomPictureResponse)

} // namespace client_server_protocol
