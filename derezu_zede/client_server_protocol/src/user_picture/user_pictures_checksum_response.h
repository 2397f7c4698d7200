#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// The SHA-1 checksums over the pictures of the users who share a room with the requester and over the pictures of
// all users. It carries no error.
class UserPicturesChecksumResponse : public Response
{
#define UserPicturesChecksumResponse_FIELDS(F)                                                                         \
    F(QByteArray, byMutualRoomsUserPicturesChecksum, {}, Value)                                                        \
    /* Empty when an older peer sent only the first checksum; a third element of another type fails. */                \
    F(QByteArray, allUserPicturesChecksum, {}, Value, Optional(QByteArray()))
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(UserPicturesChecksumResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserPicturesChecksumResponse)

} // namespace client_server_protocol
