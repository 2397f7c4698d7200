/*
 * Builds the debug texts of the events that carry sets of messages, embedding each set through its
 * own toString().
 */
#include "text_message_engine_events.h"

#include "to_string_builder.h"

QString TextMessagesCreatedEngineEvent::toString() const
{
    ToStringBuilder builder(QStringLiteral("TextMessagesCreatedEngineEvent"));
    builder.add(QStringLiteral("m_textMessages.toString()"), m_textMessages.toString());
    builder.addBool(QStringLiteral("m_isNewlyCreated"), m_isNewlyCreated);
    return builder.toString();
}

QString TextMessagesUpdatedEngineEvent::toString() const
{
    ToStringBuilder builder(QStringLiteral("TextMessagesUpdatedEngineEvent"));
    builder.add(QStringLiteral("m_textMessages.toString()"), m_textMessages.toString());
    // The old messages follow the new ones; an empty old set prints as TextMessageSet[].
    builder.add(QStringLiteral("m_oldTextMessages.toString()"), m_oldTextMessages.toString());
    return builder.toString();
}
