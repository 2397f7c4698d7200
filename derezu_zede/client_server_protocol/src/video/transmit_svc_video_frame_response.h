#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Answers a scalable camera frame with the server's time. It carries no error on the wire.
class TransmitSvcVideoFrameResponse : public Response
{
#define TransmitSvcVideoFrameResponse_FIELDS(F) F(qint64, serverUtcTimestampInMillis, {}, Value)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(TransmitSvcVideoFrameResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(TransmitSvcVideoFrameResponse)

} // namespace client_server_protocol
