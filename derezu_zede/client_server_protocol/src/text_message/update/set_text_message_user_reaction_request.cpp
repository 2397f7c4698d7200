#include "set_text_message_user_reaction_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetTextMessageUserReactionRequest::SetTextMessageUserReactionRequest()
    : Request(NetworkMessageType::SetTextMessageUserReactionRequest)
{
}

SetTextMessageUserReactionRequest::SetTextMessageUserReactionRequest(quint32 requestId, qint64 textMessageId,
                                                                     const QString &reactionUnicodeText)
    : Request(NetworkMessageType::SetTextMessageUserReactionRequest, requestId)
    , m_textMessageId(textMessageId)
    , m_reactionUnicodeText(reactionUnicodeText)
{
}

auto SetTextMessageUserReactionRequest::wireFields()
{
    // Reactions are short and print as they are. The failure record is the reader's own error text.
    return messageFields(MessageForm{.nullLabel = nullptr, .requestIdLabel = "m_requestId", .logReaderError = true},
                         field<"m_textMessageId">(&SetTextMessageUserReactionRequest::m_textMessageId),
                         field<"m_reactionUnicodeText">(&SetTextMessageUserReactionRequest::m_reactionUnicodeText));
}

TESMAR_MESSAGE_CODEC(SetTextMessageUserReactionRequest)

SetTextMessageUserReactionResponse::SetTextMessageUserReactionResponse()
    : Response(NetworkMessageType::SetTextMessageUserReactionResponse)
{
}

SetTextMessageUserReactionResponse::SetTextMessageUserReactionResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetTextMessageUserReactionResponse, requestId, error)
{
}

auto SetTextMessageUserReactionResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetTextMessageUserReactionResponse)

} // namespace client_server_protocol
