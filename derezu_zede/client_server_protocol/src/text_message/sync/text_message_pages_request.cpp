#include "text_message_pages_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto TextMessagePagesRequest::wireFields()
{
    using R = TextMessagePagesRequest;
    // Older clients send no page size; elements after it are ignored.
    return messageFields(
        field<"m_roomId">(&R::m_roomId),
        whenAllPresent(field<"m_textMessagesPerPage">(&R::m_textMessagesPerPage).orElse(DefaultTextMessagesPerPage)));
}

TESMAR_MESSAGE_CODEC(TextMessagePagesRequest)

} // namespace client_server_protocol
