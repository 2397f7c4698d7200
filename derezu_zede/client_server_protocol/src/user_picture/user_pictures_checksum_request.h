#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the two checksums over the stored pictures, so that a client fetches pictures only when one changed.
class UserPicturesChecksumRequest : public Request
{
#define UserPicturesChecksumRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(UserPicturesChecksumRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserPicturesChecksumRequest)

} // namespace client_server_protocol
