/*
 * Builds the response's codec; the using declaration lets the field list name NetworkMessageUtil,
 * the serializer of the page list, unqualified.
 */
#include "text_message_pages_response.h"

#include "message_fields.h"
#include "network_message_util.h"

using client_server_protocol_impl::NetworkMessageUtil;

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(TextMessagePagesResponse, WithoutErrorSlot())

} // namespace client_server_protocol
