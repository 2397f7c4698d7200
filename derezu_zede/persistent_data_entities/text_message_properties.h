#pragma once

// The property record of a text message: priority, last edit, read marks, issue fields, meeting time, the
// message it replies to and the users' reactions. Stored as the PROPERTIES blob of the message row and sent to
// clients in the same byte form.

#include "date_time_duration.h"
#include "entity_enumerations.h"
#include "flat_set.h"
#include "property_record_fields.h"
#include "text_message_read_timestamps.h"
#include "text_message_user_reactions.h"

#include <QByteArray>
#include <QString>

class TextMessageProperties
{
#define TextMessageProperties_FIELDS(F)                                                                                \
    F(TextMessagePriority, priority, {TextMessagePriority::Normal}, Name, PriorityKey, setPriority)                    \
    F(qint64, lastEditedUtcMillis, {}, Value, LastEditedKey, setLastEditedUtcMillis)                                   \
    F(TextMessageReadTimestamps, textMessageReadTimestamps, {},                                                        \
      Labelled(Value, "m_textMessageReadTimestamps.toString()"), ReadTimestampsKey, setTextMessageReadTimestamps,      \
      ReadTimestampsWire)                                                                                              \
    F(IssueType, issueType, {IssueType::Task}, Name, IssueTypeKey, setIssueType)                                       \
    F(IssueStatus, issueStatus, {IssueStatus::Backlog}, Name, IssueStatusKey, setIssueStatus)                          \
    F(FlatSet<qint64>, issueAssignees, {}, Value, IssueAssigneesKey, setIssueAssignees)                                \
    F(DateTimeDuration, dateTimeDuration, {}, Labelled(Value, "m_dateTimeDuration.toDebugString()"),                   \
      DateTimeDurationKey, setDateTimeDuration, DateTimeDurationWire)                                                  \
    F(qint64, repliedToTextMessageId, {-1}, Value, RepliedToKey, setRepliedToTextMessageId)                            \
    /* Not part of the text. */                                                                                        \
    F(TextMessageUserReactions, userReactions, {}, Hidden, UserReactionsKey, setUserReactions)
    TESMAR_PROPERTY_RECORD_FIELDS(TextMessageProperties)

public:
    TextMessageReadTimestamps &textMessageReadTimestamps()
    {
        return m_textMessageReadTimestamps;
    }
    TextMessageUserReactions &userReactions()
    {
        return m_userReactions;
    }

    // The read marks alone, from the bytes of a whole record; nothing else of the record is decoded.
    static TextMessageReadTimestamps textMessageReadTimestampsFromByteArray(const QByteArray &properties);
};
