/*
 * Converts text messages to bytes and back, singly or as a set. A single message goes through the
 * codec made from the TextMessage field list; a set is an ArgList with one byte array per message.
 */
#include "text_message_serializer.h"

#include "arg_list.h"
#include "entity_fields_codec.h"
#include "entity_list_reader.h"

using client_server_protocol_impl::EntityListReader;

// Has to stand at file scope and before the functions below: it specialises the template that they
// instantiate for TextMessage.
TESMAR_ENTITY_FIELDS_CODEC(TextMessage)

namespace client_server_protocol {

bool TextMessageSerializer::fromByteArray(const QByteArray &bytes, TextMessage *textMessage)
{
    return client_server_protocol_impl::readEntity(bytes, textMessage);
}

bool TextMessageSerializer::fromByteArray(const QByteArray &bytes, TextMessageSet *textMessages)
{
    return EntityListReader::readEntities<TextMessage>(bytes, textMessages, &TextMessageSerializer::fromByteArray,
                                                       "Empty element in a text message set");
}

QByteArray TextMessageSerializer::toByteArray(const TextMessage &textMessage)
{
    return client_server_protocol_impl::writeEntity(textMessage);
}

qsizetype TextMessageSerializer::serializedSize(const TextMessage &textMessage)
{
    return client_server_protocol_impl::entityByteSize(textMessage);
}

QByteArray TextMessageSerializer::toByteArray(const TextMessageSet &textMessages, int maxBytes, int *serializedCount)
{
    // Assumes that the whole set fits; the loop corrects the number only when it stops early.
    if (serializedCount)
        *serializedCount = static_cast<int>(textMessages.size());
    ArgList args;
    int count = 0;
    for (const TextMessage &textMessage : textMessages) {
        args.appendByteArray(toByteArray(textMessage));
        // The size is checked after appending, so it includes the element's own overhead. With
        // maxBytes 100 and sizes of 40, 90 and 130 after each message, the third is taken out
        // again and the count is 2. If even the first is too big, the count is 0.
        if (args.toByteArray().size() > maxBytes) {
            args.removeLast();
            if (serializedCount)
                *serializedCount = count;
            break;
        }
        ++count;
    }
    return args.toByteArray();
}

} // namespace client_server_protocol
