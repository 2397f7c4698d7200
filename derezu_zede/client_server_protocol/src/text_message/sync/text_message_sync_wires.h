#pragma once

// How the values of the text message paging and synchronisation messages travel.
//
// Sets of text messages: one ByteArray element holding an argument list with one ByteArray per record, ascending by
// id (attachment sets, id ranges and maps are in sync_message_wires.h). A set the serializer refuses fails the message. The element is handed to the
// serializer in place, without a copy of its own: a list of several megabytes is walked straight out of the
// received list, and only the decoded records are kept.

#include "message_wires.h"
#include "text_message_set.h"

namespace client_server_protocol {

// A namespace of their own: other message groups carry such values too, with wires of their own.
namespace text_message_wires {

// Every message of the set, without a size limit.
struct TextMessageSetWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const TextMessageSet &textMessages);
    static TextMessageSet read(ArgReader &reader);
};

} // namespace text_message_wires

} // namespace client_server_protocol
