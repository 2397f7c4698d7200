#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Accepts an invitation into a room; the sender is the user who sent it.
// The server has no handler for it: the processor answers it as any type without one.
class AcceptInviteRequest : public Request
{
#define AcceptInviteRequest_FIELDS(F)                                                                                  \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, senderUserId, {}, Value)
    TESMAR_REQUEST_FIELDS(AcceptInviteRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(AcceptInviteRequest)
TESMAR_ERROR_RESPONSE(AcceptInviteRequest, AcceptInviteResponse)

// Answers an acceptance; only ever built with the error that refuses it.
class AcceptInviteResponse : public Response
{
#define AcceptInviteResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(AcceptInviteResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(AcceptInviteResponse)

} // namespace client_server_protocol
