#include "text_message_wire.h"

#include "text_message_serializer.h"

#include <QByteArray>
#include <QByteArrayView>

namespace client_server_protocol {

void TextMessageWire::write(ArgList &args, const TextMessage &textMessage)
{
    args.appendByteArray(TextMessageSerializer::toByteArray(textMessage));
}

TextMessage TextMessageWire::read(ArgReader &reader)
{
    const QByteArrayView view = reader.readByteArrayView();
    TextMessage textMessage;
    // The byte array borrows the received list's buffer, which outlives this call; the serializer keeps only
    // the values it decodes.
    if (!reader.hasError()
        && !TextMessageSerializer::fromByteArray(QByteArray::fromRawData(view.data(), view.size()), &textMessage))
        reader.refuse();
    return textMessage;
}

} // namespace client_server_protocol
