#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Answers a single-stream camera frame: the request id alone, no error on the wire.
class TransmitVideoFrameResponse : public Response
{
#define TransmitVideoFrameResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(TransmitVideoFrameResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(TransmitVideoFrameResponse)

} // namespace client_server_protocol
