/*
 * Helpers without state of their own for handlers that check, rebuild or change text messages. The
 * checks return an empty string for success and the refusal text otherwise, and
 * changeTextMessageErrorText follows the same convention, so callers test all of them with
 * isEmpty.
 */
#include "text_message/text_message_handler_util.h"

#include "request_registry.h"

#include "engine.h"
#include "engine_text.h"
#include "permission.h"
#include "text_message.h"
#include "text_message_permission_watchers.h"
#include "text_message_properties.h"
#include "user_to_room_relation_engine.h"

#include <QDateTime>

namespace network_message_processor_impl {

qint64 TextMessageHandlerUtil::nowUtcMillis()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString TextMessageHandlerUtil::checkTextSize(const QString &text)
{
    // A UTF-16 unit takes at most three bytes of UTF-8: most texts pass without being converted.
    if (text.size() * 3 <= MaxTextUtf8Bytes)
        return QString();
    // Reached only from 349526 UTF-16 units up, since 349525 * 3 = 1048575 still passes above. An
    // ASCII text of 400000 units is converted here and fits with 400000 bytes.
    const qsizetype utf8Bytes = text.toUtf8().size();
    if (utf8Bytes <= MaxTextUtf8Bytes)
        return QString();
    return QStringLiteral("Text too long: %1 bytes of UTF-8, at most %2 allowed").arg(utf8Bytes).arg(MaxTextUtf8Bytes);
}

QString TextMessageHandlerUtil::checkIssueAssignees(const TextMessageProperties &properties)
{
    const qsizetype count = properties.issueAssignees().size();
    return count <= MaxListLength ? QString() : listTooLongRefusal(count);
}

TextMessage TextMessageHandlerUtil::withProperties(const TextMessage &textMessage,
                                                   const TextMessageProperties &properties)
{
    // The last-modified time is carried over as it was, so a caller that stores the result as a
    // change has to stamp it afterwards.
    return TextMessage(textMessage.textMessageId(), textMessage.userId(), textMessage.roomId(),
                       textMessage.parentTextMessageId(), textMessage.textMessageType(),
                       textMessage.textMarkupType(), textMessage.text(), properties, textMessage.createdUtcMillis(),
                       textMessage.lastModifiedUtcMillis());
}

QString TextMessageHandlerUtil::changeTextMessageErrorText(Engine *engine, qint64 textMessageId,
                                                           const TextMessageEngine::TextMessageChange &change)
{
    const EngineRefusal refusal = engine->textMessageEngine()->changeTextMessage(textMessageId, change).refusal();
    if (refusal.isNull())
        return QString();
    // The id must match too: a not-found refusal that names another message gets the general text
    // below, not a claim that this one is missing.
    if (refusal.reason() == EngineRefusal::Reason::TextMessageNotFound && refusal.entityId() == textMessageId)
        return EngineText::textMessageNotFound(textMessageId);
    refusal.log();
    return QStringLiteral("TextMessage not updated by textMessageId=%1.").arg(textMessageId);
}

} // namespace network_message_processor_impl
