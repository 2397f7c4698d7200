#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QList>

namespace client_server_protocol {

// Marks text messages as read by the requesting user: the ids and, optionally, one read time (UTC milliseconds)
// per id in the same order. Without times the handler takes the time of handling for every message.
class SetTextMessagesReadTimestampsRequest : public Request
{
#define SetTextMessagesReadTimestampsRequest_FIELDS(F)                                                                 \
    /* As sent: order and repeated ids kept. */                                                                        \
    F(QList<qint64>, textMessageIds, {}, Size)                                                                         \
    /* Empty, or one time per id; older clients send none. */                                                          \
    F(QList<qint64>, readTimestamps, {}, Size, Optional({}))
    TESMAR_REQUEST_FIELDS(SetTextMessagesReadTimestampsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTextMessagesReadTimestampsRequest)
TESMAR_ERROR_RESPONSE(SetTextMessagesReadTimestampsRequest, SetTextMessagesReadTimestampsResponse)

// Confirms the read marks, or carries why the request was refused.
class SetTextMessagesReadTimestampsResponse : public Response
{
#define SetTextMessagesReadTimestampsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetTextMessagesReadTimestampsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTextMessagesReadTimestampsResponse)

} // namespace client_server_protocol
