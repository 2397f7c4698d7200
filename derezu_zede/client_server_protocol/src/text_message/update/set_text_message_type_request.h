#pragma once

#include "entity_enumerations.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Turns a text message into a regular message, an issue or a meeting.
class SetTextMessageTypeRequest : public Request
{
#define SetTextMessageTypeRequest_FIELDS(F)                                                                            \
    F(qint64, textMessageId, {-1}, Value)                                                                              \
    F(TextMessageType, textMessageType, {TextMessageType(TextMessageType::Regular)}, Name)
    TESMAR_REQUEST_FIELDS(SetTextMessageTypeRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTextMessageTypeRequest)
TESMAR_ERROR_RESPONSE(SetTextMessageTypeRequest, SetTextMessageTypeResponse)

// Confirms a type change; an error when the request was refused or the message is unknown.
class SetTextMessageTypeResponse : public Response
{
#define SetTextMessageTypeResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetTextMessageTypeResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTextMessageTypeResponse)

} // namespace client_server_protocol
