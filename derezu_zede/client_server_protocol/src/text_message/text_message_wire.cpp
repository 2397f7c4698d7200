/*
 * Carries one text message as a single byte array element, with TextMessageSerializer doing the
 * conversion both ways.
 */
#include "text_message_wire.h"

#include "text_message_serializer.h"

#include <QByteArray>
#include <QByteArrayView>

namespace client_server_protocol {

void TextMessageWire::write(ArgList &args, const TextMessage &textMessage)
{
    // The null message still takes up an element, an empty one, so the elements after it keep
    // their positions.
    args.appendByteArray(TextMessageSerializer::toByteArray(textMessage));
}

TextMessage TextMessageWire::read(ArgReader &reader)
{
    return readSerializedInPlace<TextMessage>(reader, [](const QByteArray &bytes, TextMessage *textMessage) {
        return TextMessageSerializer::fromByteArray(bytes, textMessage);
    });
}

} // namespace client_server_protocol
