#pragma once

// How a whole text message travels inside the text message messages: one ByteArray element holding the
// serializer's argument list, empty for the null message, decoded in place. Bytes the serializer refuses fail the
// message. Its text is the record's own, which shows the chat text only by its length.

#include "message_wires.h"
#include "text_message.h"
#include "text_message_serializer.h"

namespace client_server_protocol {

using TextMessageWire = SerializedWire<TextMessage, TextMessageSerializer>;

} // namespace client_server_protocol
