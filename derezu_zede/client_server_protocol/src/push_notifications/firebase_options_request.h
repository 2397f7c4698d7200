#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the Firebase settings an Android client registers with for push notifications.
class FirebaseOptionsRequest : public Request
{
#define FirebaseOptionsRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(FirebaseOptionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(FirebaseOptionsRequest)

} // namespace client_server_protocol
