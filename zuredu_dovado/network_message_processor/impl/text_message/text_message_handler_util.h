#pragma once

// What the text message handlers share: the bounds they hold requests to, the time they stamp with, and the
// change of a stored message with the answer to the engine's refusal.

#include "text_message_engine.h"

#include <QString>
#include <QtGlobal>

class Engine;
class Permission;
class TextMessage;
class TextMessageType;
class TextMessageProperties;

namespace network_message_processor_impl {

class TextMessageHandlerUtil
{
public:
    // A message text may hold at most this many bytes of UTF-8. The largest message must still travel alone in
    // one TextMessagesResponse (7549747 bytes): the text leaves more than 6 MB to the record's fixed fields and
    // to the read marks and reactions that the message gathers later.
    static constexpr qsizetype MaxTextUtf8Bytes = 1048576;
    // The most messages one page request is answered with.
    static constexpr int MaxPageLimit = 1000;
    // The most ids one request may name.
    static constexpr qsizetype MaxIdCount = 10000;
    // How long a meeting lasts when a message becomes one.
    static constexpr qint64 DefaultMeetingDurationMillis = 1800000;
    // Read times before this one (2022-07-23 21:00:00 UTC) are raised to it.
    static constexpr qint64 EarliestReadTimestampUtcMillis = 1658610000000;

    static qint64 nowUtcMillis();

    // The refusal text for a text over the bound, or an empty text when it fits.
    static QString checkTextSize(const QString &text);
    // The refusal text for more issue assignees than one list of a request may name (MaxListLength), or an empty
    // text: the assignees are stored with the message and go to every reader of it.
    static QString checkIssueAssignees(const TextMessageProperties &properties);

    // The message with other properties; every other field stays.
    static TextMessage withProperties(const TextMessage &textMessage, const TextMessageProperties &properties);

    // Changes the stored message through the engine and answers the error text of the response: empty when the
    // change was stored or when the change itself made nothing (it keeps its own refusal); the missing
    // message's text; for any other refusal, which the engine logs at once, "TextMessage not updated by
    // textMessageId=" and the id, for a client must not be told that a refused change was made.
    static QString changeTextMessageErrorText(Engine *engine, qint64 textMessageId,
                                              const TextMessageEngine::TextMessageChange &change);
};

} // namespace network_message_processor_impl
