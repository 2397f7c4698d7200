#pragma once

#include "entity_id_range.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the id-to-last-modified entries of a room's messages whose ids lie in a range (both ends included).
class TextMessageIdToLastModifiedRequest : public Request
{
#define TextMessageIdToLastModifiedRequest_FIELDS(F)                                                                   \
    F(qint64, roomId, {}, Value)                                                                                       \
    /* As sent: a non-null range, its ends in any order. */                                                            \
    F(EntityIdRange, textMessageIdRange, {}, Value, Required, EntityIdRangeWire)
    TESMAR_REQUEST_FIELDS(TextMessageIdToLastModifiedRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageIdToLastModifiedRequest)

} // namespace client_server_protocol
