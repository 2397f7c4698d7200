#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The memory use of the server process before and after its storage cache was cleared. No error slot on the wire.
class ClearStorageCacheResponse : public Response
{
#define ClearStorageCacheResponse_FIELDS(F)                                                                            \
    F(qint64, ramUseInBytesBefore, {}, Value)                                                                          \
    F(qint64, ramUseInBytesAfter, {}, Value)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(ClearStorageCacheResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(ClearStorageCacheResponse)

} // namespace client_server_protocol
