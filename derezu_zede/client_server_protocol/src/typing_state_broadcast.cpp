#include "typing_state_broadcast.h"

#include "message_fields.h"

namespace client_server_protocol {

// Always all five elements, so a relayed notice of an older client carries -1 in the last two.
auto TypingStateBroadcast::wireFields()
{
    using B = TypingStateBroadcast;
    // Older clients stop after the flag, or after the edited message; the extra value is never printed.
    return messageFields(field<"m_userId">(&B::m_userId), field<"m_roomId">(&B::m_roomId),
                         field<"m_isTyping">(&B::m_isTyping),
                         whenPresent(field<"m_editingTextMessageId">(&B::m_editingTextMessageId).orElse(-1)),
                         whenPresent(field<"">(&B::m_extraValue).orElse(-1)));
}

TESMAR_MESSAGE_CODEC(TypingStateBroadcast)

} // namespace client_server_protocol
