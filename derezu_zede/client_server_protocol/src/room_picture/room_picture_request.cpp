#include "room_picture_request.h"

#include "message_fields.h"

namespace client_server_protocol {

RoomPictureRequest::RoomPictureRequest()
    : Request(NetworkMessageType::RoomPictureRequest)
{
}

RoomPictureRequest::RoomPictureRequest(quint32 requestId, qint64 roomId, qint64 roomPictureLastModifiedUtcMillis)
    : Request(NetworkMessageType::RoomPictureRequest, requestId)
    , m_roomId(roomId)
    , m_roomPictureLastModifiedUtcMillis(roomPictureLastModifiedUtcMillis)
{
}

auto RoomPictureRequest::wireFields()
{
    using R = RoomPictureRequest;
    return messageFields(MessageForm{.nullLabel = "isNull()"}, field<"roomId()">(&R::m_roomId),
                         field<"roomPictureLastModifiedUtcMillis()">(&R::m_roomPictureLastModifiedUtcMillis));
}

TESMAR_MESSAGE_CODEC(RoomPictureRequest)

} // namespace client_server_protocol
