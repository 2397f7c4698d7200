#include "room_pictures_checksum_response.h"

#include "message_fields.h"

namespace client_server_protocol {

auto RoomPicturesChecksumResponse::wireFields()
{
    // The checksum prints in hexadecimal.
    return messageFields(WithoutErrorSlot(),
                         field<"m_roomPicturesChecksum">(&RoomPicturesChecksumResponse::m_roomPicturesChecksum));
}

TESMAR_MESSAGE_CODEC(RoomPicturesChecksumResponse)

} // namespace client_server_protocol
