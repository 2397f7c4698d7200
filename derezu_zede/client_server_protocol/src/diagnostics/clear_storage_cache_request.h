#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Makes the server clear its storage cache. It never fails to decode: a missing or mistyped id reads as 0.
class ClearStorageCacheRequest : public Request
{
#define ClearStorageCacheRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(ClearStorageCacheRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(ClearStorageCacheRequest)

} // namespace client_server_protocol
