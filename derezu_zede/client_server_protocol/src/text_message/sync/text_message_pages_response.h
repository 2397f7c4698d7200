#pragma once

#include "entity_page_list.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The pages of a room's id-to-last-modified map: per page its first and last id and its checksum. Built on a
// thread of the process pool. It carries no error.
class TextMessagePagesResponse : public Response
{
#define TextMessagePagesResponse_FIELDS(F)                                                                             \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(EntityPageList, textMessagePages, {}, Value, Required, SerializedWire<EntityPageList, NetworkMessageUtil>)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(TextMessagePagesResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessagePagesResponse)

} // namespace client_server_protocol
