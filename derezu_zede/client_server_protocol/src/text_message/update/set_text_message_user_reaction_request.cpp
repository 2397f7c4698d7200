#include "set_text_message_user_reaction_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto SetTextMessageUserReactionRequest::wireFields()
{
    // Reactions are short and print as they are. The failure record is the reader's own error text.
    return messageFields(MessageForm{.nullLabel = nullptr, .requestIdLabel = "m_requestId", .logReaderError = true},
                         field<"m_textMessageId">(&SetTextMessageUserReactionRequest::m_textMessageId),
                         field<"m_reactionUnicodeText">(&SetTextMessageUserReactionRequest::m_reactionUnicodeText));
}

TESMAR_MESSAGE_CODEC(SetTextMessageUserReactionRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetTextMessageUserReactionResponse)

} // namespace client_server_protocol
