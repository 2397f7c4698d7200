#pragma once

// The byte forms of text messages inside messages.

#include "text_message.h"
#include "text_message_set.h"

#include <QByteArray>

namespace client_server_protocol {

class TextMessageSerializer
{
public:
    static bool fromByteArray(const QByteArray &bytes, TextMessage *textMessage);
    static bool fromByteArray(const QByteArray &bytes, TextMessageSet *textMessages);
    static QByteArray toByteArray(const TextMessage &textMessage);
    // The size of toByteArray's bytes for the message, without encoding its text.
    static qsizetype serializedSize(const TextMessage &textMessage);
    // The messages in id order while the bytes stay within maxBytes; *serializedCount (when given) is set to
    // the number written. The written messages are always a prefix of the set.
    static QByteArray toByteArray(const TextMessageSet &textMessages, int maxBytes, int *serializedCount);
};

} // namespace client_server_protocol
