/*
 * Carries a set of text messages as one byte array element, leaving the record format to
 * TextMessageSerializer in both directions.
 */
#include "text_message_sync_wires.h"

#include "text_message_serializer.h"

#include <QByteArray>
#include <QByteArrayView>

#include <limits>

namespace client_server_protocol::text_message_wires {

void TextMessageSetWire::write(ArgList &args, const TextMessageSet &textMessages)
{
    // The greatest int as byte limit keeps the set from being cut, so no count of the written
    // messages is asked for.
    args.appendByteArray(TextMessageSerializer::toByteArray(textMessages, std::numeric_limits<int>::max(), nullptr));
}

TextMessageSet TextMessageSetWire::read(ArgReader &reader)
{
    return readSerializedInPlace<TextMessageSet>(reader, [](const QByteArray &bytes, TextMessageSet *textMessages) {
        return TextMessageSerializer::fromByteArray(bytes, textMessages);
    });
}

} // namespace client_server_protocol::text_message_wires
