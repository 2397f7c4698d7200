#pragma once

#include "network_message_class.h"
#include "response.h"
#include "text_message_set.h"

namespace client_server_protocol {

// The requested text messages. The written list stays within MaxTextMessagesBytes: messages from the lowest id
// upwards while they fit, the rest left out (and logged), with nothing on the wire to mark the cut. It carries
// no error.
class TextMessagesResponse : public Response
{
public:
    static constexpr int MaxTextMessagesBytes = 7549747;

#define TextMessagesResponse_FIELDS(F)                                                                                 \
    F(TextMessageSet, textMessages, {}, Size, Required, FollowedByUnusedElement<SizeLimitedTextMessageSetWire>)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(TextMessagesResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessagesResponse)

} // namespace client_server_protocol
