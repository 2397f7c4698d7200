#include "user_pictures_checksum_response.h"

#include "message_fields.h"

namespace client_server_protocol {

auto UserPicturesChecksumResponse::wireFields()
{
    using R = UserPicturesChecksumResponse;
    // Older peers send only the first checksum; a third element of another type fails the message.
    return messageFields(
        WithoutErrorSlot(), field<"m_byMutualRoomsUserPicturesChecksum">(&R::m_byMutualRoomsUserPicturesChecksum),
        whenPresent(field<"m_allUserPicturesChecksum">(&R::m_allUserPicturesChecksum).orElse(QByteArray())));
}

TESMAR_MESSAGE_CODEC(UserPicturesChecksumResponse)

} // namespace client_server_protocol
