#include "text_message_serializer.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "entity_list_reader.h"

#include <QDebug>

using client_server_protocol_impl::EntityListReader;

namespace client_server_protocol {

namespace {

// The head of a ByteArray element: its tag and length.
constexpr qsizetype kElementHeadSize = 5;

} // namespace

bool TextMessageSerializer::fromByteArray(const QByteArray &bytes, TextMessage *textMessage)
{
    if (bytes.isEmpty()) {
        *textMessage = TextMessage();
        return true;
    }
    ArgReader reader(bytes);
    const qint64 textMessageId = reader.readInt64();
    const qint64 userId = reader.readInt64();
    const qint64 roomId = reader.readInt64();
    const qint64 parentTextMessageId = reader.readInt64();
    const qint16 textMessageType = reader.readInt16();
    const qint8 textMarkupType = reader.readInt8();
    const QString text = reader.readString();
    const QByteArray properties = reader.readByteArray();
    const qint64 createdUtcMillis = reader.readInt64();
    const qint64 lastModifiedUtcMillis = reader.readInt64();
    if (reader.hasError()) {
        qCritical().noquote() << reader.errorText();
        return false;
    }
    *textMessage = TextMessage(textMessageId, userId, roomId, parentTextMessageId,
                               TextMessageType::fromInt(textMessageType), TextMarkupType::fromInt(textMarkupType), text,
                               TextMessageProperties::fromByteArray(properties), createdUtcMillis,
                               lastModifiedUtcMillis);
    return true;
}

bool TextMessageSerializer::fromByteArray(const QByteArray &bytes, TextMessageSet *textMessages)
{
    return EntityListReader::readEntities<TextMessage>(bytes, textMessages, &TextMessageSerializer::fromByteArray,
                                                       "Empty element in a text message set");
}

QByteArray TextMessageSerializer::toByteArray(const TextMessage &textMessage)
{
    if (textMessage.isNull())
        return QByteArray();
    const QByteArray text = textMessage.text().toUtf8();
    const QByteArray properties = textMessage.properties().toByteArray();
    ArgList args;
    args.reserve(6 * 9 + 3 + 2 + 2 * kElementHeadSize + text.size() + properties.size(), 10);
    args.appendInt64(textMessage.textMessageId());
    args.appendInt64(textMessage.userId());
    args.appendInt64(textMessage.roomId());
    args.appendInt64(textMessage.parentTextMessageId());
    args.appendInt16(static_cast<qint16>(textMessage.textMessageType().toInt()));
    args.appendInt8(static_cast<qint8>(textMessage.textMarkupType().toInt()));
    args.appendString(textMessage.text());
    args.appendByteArray(properties);
    args.appendInt64(textMessage.createdUtcMillis());
    args.appendInt64(textMessage.lastModifiedUtcMillis());
    return args.toByteArray();
}

qsizetype TextMessageSerializer::serializedSize(const TextMessage &textMessage)
{
    if (textMessage.isNull())
        return 0;
    // Six Int64 of 9 bytes, an Int16 of 3 and an Int8 of 2, then the text and the properties.
    return 6 * 9 + 3 + 2 + ArgList::stringElementSize(textMessage.text())
        + ArgList::byteArrayElementSize(textMessage.properties().toByteArray().size());
}

QByteArray TextMessageSerializer::toByteArray(const TextMessageSet &textMessages, int maxBytes, int *serializedCount)
{
    if (serializedCount)
        *serializedCount = static_cast<int>(textMessages.size());
    ArgList args;
    int count = 0;
    for (const TextMessage &textMessage : textMessages) {
        args.appendByteArray(toByteArray(textMessage));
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
