/*
 * Declares the exchange in which a callee takes a call: the request names the room and the user
 * who started the call, and the response carries no fields of its own.
 */
#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// A callee takes a call; the caller is told.
class AcceptCallRequest : public Request
{
#define AcceptCallRequest_FIELDS(F)                                                                                    \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, callInitiatorUserId, {}, Value)
    TESMAR_REQUEST_FIELDS(AcceptCallRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(AcceptCallRequest)

class AcceptCallResponse : public Response
{
// Empty on purpose: the outcome is told by the response's error alone.
#define AcceptCallResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(AcceptCallResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(AcceptCallResponse)

} // namespace client_server_protocol
