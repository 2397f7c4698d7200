#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// A frame of a shared screen from its publisher, for the room; the server never looks into the frame.
class SendScreenVideoFrameRequest : public Request
{
#define SendScreenVideoFrameRequest_FIELDS(F)                                                                          \
    F(qint64, roomId, {-1}, Value)                                                                                     \
    F(QByteArray, screenVideoFrameData, {}, Length)
    TESMAR_REQUEST_FIELDS(SendScreenVideoFrameRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SendScreenVideoFrameRequest)
TESMAR_ERROR_RESPONSE(SendScreenVideoFrameRequest, SendScreenVideoFrameResponse)

class SendScreenVideoFrameResponse : public Response
{
#define SendScreenVideoFrameResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SendScreenVideoFrameResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SendScreenVideoFrameResponse)

} // namespace client_server_protocol
