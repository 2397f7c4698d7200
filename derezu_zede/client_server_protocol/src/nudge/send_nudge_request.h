#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Nudges users of a room. Listed users who are not members of the room are skipped by the handler.
class SendNudgeRequest : public Request
{
#define SendNudgeRequest_FIELDS(F)                                                                                     \
    F(qint64, roomId, {}, Value)                                                                                       \
    /* Ascending, without repeats. */                                                                                  \
    F(FlatSet<qint64>, userIds, {}, Value)
    TESMAR_REQUEST_FIELDS(SendNudgeRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SendNudgeRequest)
TESMAR_ERROR_RESPONSE(SendNudgeRequest, SendNudgeResponse)

// Confirms a nudge, or carries why it was refused.
class SendNudgeResponse : public Response
{
#define SendNudgeResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SendNudgeResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SendNudgeResponse)

} // namespace client_server_protocol
