#pragma once

#include "entity_id_range.h"
#include "entity_id_to_last_modified_map.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The last-modified times of a room's attachments in the requested id range, with the room and range repeated.
// It carries no error.
class AttachmentIdToLastModifiedResponse : public Response
{
#define AttachmentIdToLastModifiedResponse_FIELDS(F)                                                                   \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(EntityIdRange, requestedAttachmentIdRange, {}, Value, Required, sync_wires::EntityIdRangeWire)                   \
    F(EntityIdToLastModifiedMap, attachmentIdToLastModifiedMap, {}, Value, Required, sync_wires::LastModifiedMapWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(AttachmentIdToLastModifiedResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentIdToLastModifiedResponse)

} // namespace client_server_protocol
