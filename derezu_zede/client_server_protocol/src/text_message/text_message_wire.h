#pragma once

// How a whole text message travels inside the text message messages: one ByteArray element holding the
// serializer's argument list, empty for the null message. Bytes the serializer refuses fail the message.
//
// The element is handed to the serializer in place: the message's text and properties are decoded once,
// straight out of the received list, without a copy of the record's bytes first.

#include "message_wires.h"
#include "text_message.h"

#include <QString>

namespace client_server_protocol {

struct TextMessageWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const TextMessage &textMessage);
    static TextMessage read(ArgReader &reader);
    // The record's own text, which shows the chat text only by its length.
    static QString text(const TextMessage &textMessage) { return textMessage.toString(); }
};

} // namespace client_server_protocol
