/*
 * Declares the exchange that ends a call: the request names the room, the initiator and the
 * reason, and the response reports only success or an error.
 */
#pragma once

#include "call_end_reason.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Ends a call (or its dialling) in a room; every member of the room is told.
class EndCallRequest : public Request
{
// The reason is listed as Name where the ids are listed as Value.
#define EndCallRequest_FIELDS(F)                                                                                       \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, callInitiatorUserId, {}, Value)                                                                          \
    F(CallEndReason, callEndReason, {}, Name)
    TESMAR_REQUEST_FIELDS(EndCallRequest)
};

// Ties the request to the response type that answers it when it is refused.
TESMAR_NETWORK_MESSAGE_CLASS(EndCallRequest)
TESMAR_ERROR_RESPONSE(EndCallRequest, EndCallResponse)

class EndCallResponse : public Response
{
// No fields of its own, but unlike the responses declared without an error, this one keeps its
// error slot.
#define EndCallResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(EndCallResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(EndCallResponse)

} // namespace client_server_protocol
