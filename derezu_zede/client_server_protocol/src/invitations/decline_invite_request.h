#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Declines an invitation into a room; the sender is the user who sent it.
// The server has no handler for it: the processor answers it as any type without one.
class DeclineInviteRequest : public Request
{
#define DeclineInviteRequest_FIELDS(F)                                                                                 \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, senderUserId, {}, Value)
    TESMAR_REQUEST_FIELDS(DeclineInviteRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(DeclineInviteRequest)
TESMAR_ERROR_RESPONSE(DeclineInviteRequest, DeclineInviteResponse)

// Answers a refusal of an invitation; only ever built with the error that refuses it.
class DeclineInviteResponse : public Response
{
#define DeclineInviteResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(DeclineInviteResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(DeclineInviteResponse)

} // namespace client_server_protocol
