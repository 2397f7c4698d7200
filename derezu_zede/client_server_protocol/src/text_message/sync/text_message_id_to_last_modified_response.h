#pragma once

#include "entity_id_range.h"
#include "entity_id_to_last_modified_map.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The id-to-last-modified entries of a room's messages in the requested range, with the room and the range
// repeated. It carries no error.
class TextMessageIdToLastModifiedResponse : public Response
{
#define TextMessageIdToLastModifiedResponse_FIELDS(F)                                                                  \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(EntityIdRange, requestedTextMessageIdRange, {}, Value, Required, EntityIdRangeWire)                              \
    F(EntityIdToLastModifiedMap, textMessageIdToLastModifiedMap, {}, Value, Required, LastModifiedMapWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(TextMessageIdToLastModifiedResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageIdToLastModifiedResponse)

} // namespace client_server_protocol
