#include "text_message_summary_checksums_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto TextMessageSummaryChecksumsRequest::wireFields()
{
    // Older clients send no page size; elements after it are ignored.
    return messageFields(
        whenAllPresent(field<"m_textMessagesPerPage">(&TextMessageSummaryChecksumsRequest::m_textMessagesPerPage)
                           .orElse(DefaultTextMessagesPerPage)));
}

TESMAR_MESSAGE_CODEC(TextMessageSummaryChecksumsRequest)

} // namespace client_server_protocol
