#include "text_message_wire.h"

#include "text_message_serializer.h"
#include "to_string_builder.h"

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

QString TextMessageWire::textMessageLogText(const TextMessage &textMessage)
{
    ToStringBuilder builder(QStringLiteral("TextMessage"));
    builder.addBool(QStringLiteral("m_isNull"), textMessage.isNull());
    builder.add(QStringLiteral("m_textMessageId"), QString::number(textMessage.textMessageId()));
    builder.add(QStringLiteral("m_userId"), QString::number(textMessage.userId()));
    builder.add(QStringLiteral("m_roomId"), QString::number(textMessage.roomId()));
    builder.add(QStringLiteral("m_parentTextMessageId"), QString::number(textMessage.parentTextMessageId()));
    builder.add(QStringLiteral("m_textMessageType.name()"), textMessage.textMessageType().name());
    builder.add(QStringLiteral("m_textMarkupType.name()"), textMessage.textMarkupType().name());
    builder.add(QStringLiteral("m_text.length()"), QString::number(textMessage.text().length()));
    builder.add(QStringLiteral("m_properties.toString()"), textMessage.properties().toString());
    builder.add(QStringLiteral("m_createdUtcMillis"), QString::number(textMessage.createdUtcMillis()));
    builder.add(QStringLiteral("m_lastModifiedUtcMillis"), QString::number(textMessage.lastModifiedUtcMillis()));
    return builder.toString();
}

} // namespace client_server_protocol
