#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for a user's picture unless the client's copy, of the given last-modified time, is current.
class UserPictureRequest : public Request
{
#define UserPictureRequest_FIELDS(F)                                                                                   \
    F(qint64, userId, {}, Value)                                                                                       \
    F(qint64, userPictureLastModifiedUtcMillis, {}, Value)
    TESMAR_REQUEST_FIELDS(UserPictureRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserPictureRequest)

} // namespace client_server_protocol
