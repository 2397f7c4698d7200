#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Invites a user into a room; the recipient is the invited user.
// The server has no handler for it: the processor answers it as any type without one.
class SendInviteRequest : public Request
{
#define SendInviteRequest_FIELDS(F)                                                                                    \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, recipientUserId, {}, Value)
    TESMAR_REQUEST_FIELDS(SendInviteRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SendInviteRequest)
TESMAR_ERROR_RESPONSE(SendInviteRequest, SendInviteResponse)

// Answers an invitation request; only ever built with the error that refuses it.
class SendInviteResponse : public Response
{
#define SendInviteResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SendInviteResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SendInviteResponse)

} // namespace client_server_protocol
