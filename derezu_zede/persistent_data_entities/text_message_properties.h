#pragma once

// The property record of a text message: priority, last edit, read marks, issue fields, meeting time, the
// message it replies to and the users' reactions. Stored as the PROPERTIES blob of the message row and sent to
// clients in the same byte form.

#include "date_time_duration.h"
#include "entity_enumerations.h"
#include "flat_set.h"
#include "text_message_read_timestamps.h"
#include "text_message_user_reactions.h"

#include <QByteArray>
#include <QString>

class TextMessageProperties
{
public:
    TextMessageProperties() = default;

    const TextMessagePriority &priority() const { return m_priority; }
    void setPriority(const TextMessagePriority &priority) { m_priority = priority; }
    qint64 lastEditedUtcMillis() const { return m_lastEditedUtcMillis; }
    void setLastEditedUtcMillis(qint64 utcMillis) { m_lastEditedUtcMillis = utcMillis; }
    const TextMessageReadTimestamps &textMessageReadTimestamps() const { return m_textMessageReadTimestamps; }
    TextMessageReadTimestamps &textMessageReadTimestamps() { return m_textMessageReadTimestamps; }
    void setTextMessageReadTimestamps(const TextMessageReadTimestamps &timestamps)
    {
        m_textMessageReadTimestamps = timestamps;
    }
    const IssueType &issueType() const { return m_issueType; }
    void setIssueType(const IssueType &issueType) { m_issueType = issueType; }
    const IssueStatus &issueStatus() const { return m_issueStatus; }
    void setIssueStatus(const IssueStatus &issueStatus) { m_issueStatus = issueStatus; }
    const FlatSet<qint64> &issueAssignees() const { return m_issueAssignees; }
    void setIssueAssignees(const FlatSet<qint64> &assignees) { m_issueAssignees = assignees; }
    const DateTimeDuration &dateTimeDuration() const { return m_dateTimeDuration; }
    void setDateTimeDuration(const DateTimeDuration &dateTimeDuration) { m_dateTimeDuration = dateTimeDuration; }
    qint64 repliedToTextMessageId() const { return m_repliedToTextMessageId; }
    void setRepliedToTextMessageId(qint64 textMessageId) { m_repliedToTextMessageId = textMessageId; }
    const TextMessageUserReactions &userReactions() const { return m_userReactions; }
    TextMessageUserReactions &userReactions() { return m_userReactions; }
    void setUserReactions(const TextMessageUserReactions &reactions) { m_userReactions = reactions; }

    QByteArray toByteArray() const;
    // Never fails: bytes that are no record give the defaults.
    static TextMessageProperties fromByteArray(const QByteArray &bytes);
    // The read marks alone, from the bytes of a whole record; nothing else of the record is decoded.
    static TextMessageReadTimestamps textMessageReadTimestampsFromByteArray(const QByteArray &properties);

    // The reactions are not part of it.
    QString toString() const;

    friend bool operator==(const TextMessageProperties &, const TextMessageProperties &) = default;

private:
    TextMessagePriority m_priority = TextMessagePriority(TextMessagePriority::Normal);
    qint64 m_lastEditedUtcMillis = 0;
    TextMessageReadTimestamps m_textMessageReadTimestamps;
    IssueType m_issueType = IssueType(IssueType::Task);
    IssueStatus m_issueStatus = IssueStatus(IssueStatus::Backlog);
    FlatSet<qint64> m_issueAssignees;
    DateTimeDuration m_dateTimeDuration;
    qint64 m_repliedToTextMessageId = -1;
    TextMessageUserReactions m_userReactions;
};
