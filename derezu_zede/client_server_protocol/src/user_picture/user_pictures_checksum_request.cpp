#include "user_pictures_checksum_request.h"

#include "message_fields.h"

namespace client_server_protocol {

UserPicturesChecksumRequest::UserPicturesChecksumRequest()
    : Request(NetworkMessageType::UserPicturesChecksumRequest)
{
}

UserPicturesChecksumRequest::UserPicturesChecksumRequest(quint32 requestId)
    : Request(NetworkMessageType::UserPicturesChecksumRequest, requestId)
{
}

auto UserPicturesChecksumRequest::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(UserPicturesChecksumRequest)

} // namespace client_server_protocol
