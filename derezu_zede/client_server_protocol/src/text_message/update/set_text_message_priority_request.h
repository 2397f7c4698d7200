#pragma once

#include "entity_enumerations.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets the priority of a text message.
class SetTextMessagePriorityRequest : public Request
{
#define SetTextMessagePriorityRequest_FIELDS(F)                                                                        \
    F(qint64, textMessageId, {-1}, Value)                                                                              \
    F(TextMessagePriority, textMessagePriority, {TextMessagePriority(TextMessagePriority::Normal)}, Name)
    TESMAR_REQUEST_FIELDS(SetTextMessagePriorityRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTextMessagePriorityRequest)
TESMAR_ERROR_RESPONSE(SetTextMessagePriorityRequest, SetTextMessagePriorityResponse)

// Confirms a priority change; an error when the request was refused or the message is unknown.
class SetTextMessagePriorityResponse : public Response
{
#define SetTextMessagePriorityResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetTextMessagePriorityResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTextMessagePriorityResponse)

} // namespace client_server_protocol
