#include "set_text_message_user_reaction_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// Reactions are short and print as they are. The failure record is the reader's own error text.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetTextMessageUserReactionRequest,
                                 MessageForm{
                                     .nullLabel = nullptr, .requestIdLabel = "m_requestId", .logReaderError = true})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetTextMessageUserReactionResponse)

} // namespace client_server_protocol
