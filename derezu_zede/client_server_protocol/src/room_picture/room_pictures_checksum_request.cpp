#include "room_pictures_checksum_request.h"

#include "message_fields.h"

namespace client_server_protocol {

RoomPicturesChecksumRequest::RoomPicturesChecksumRequest()
    : Request(NetworkMessageType::RoomPicturesChecksumRequest)
{
}

RoomPicturesChecksumRequest::RoomPicturesChecksumRequest(quint32 requestId)
    : Request(NetworkMessageType::RoomPicturesChecksumRequest, requestId)
{
}

auto RoomPicturesChecksumRequest::wireFields()
{
    return messageFields(MessageForm{.nullLabel = "isNull()"});
}

TESMAR_MESSAGE_CODEC(RoomPicturesChecksumRequest)

} // namespace client_server_protocol
