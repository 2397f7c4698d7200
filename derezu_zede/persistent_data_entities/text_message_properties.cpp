#include "text_message_properties.h"

#include "arg_map.h"
#include "property_record_writer.h"
#include "to_string_builder.h"

namespace {

enum TextMessagePropertyKey : qint16 {
    PriorityKey = 1,
    LastEditedKey = 2,
    ReadTimestampsKey = 3,
    IssueTypeKey = 4,
    IssueStatusKey = 5,
    IssueAssigneesKey = 6,
    DateTimeDurationKey = 7,
    RepliedToKey = 8,
    UserReactionsKey = 9,
};

} // namespace

QByteArray TextMessageProperties::toByteArray() const
{
    const QByteArray readTimestamps = TextMessageReadTimestamps::toByteArray(m_textMessageReadTimestamps);
    const QByteArray reactions = m_userReactions.toByteArray();
    // Nine pairs of at most 8 + 5 + 9 bytes of framing, the assignees and the two blobs.
    PropertyRecordWriter writer(9, 9 * 22 + 8 * m_issueAssignees.size() + readTimestamps.size() + reactions.size() + 16);
    writer.writeInt8(PriorityKey, qint8(m_priority.toInt()));
    writer.writeInt64(LastEditedKey, m_lastEditedUtcMillis);
    writer.writeByteArray(ReadTimestampsKey, readTimestamps);
    writer.writeInt8(IssueTypeKey, qint8(m_issueType.toInt()));
    writer.writeInt8(IssueStatusKey, qint8(m_issueStatus.toInt()));
    writer.writeInt64List(IssueAssigneesKey, m_issueAssignees.values());
    writer.writeByteArray(DateTimeDurationKey, m_dateTimeDuration.toByteArray());
    writer.writeInt64(RepliedToKey, m_repliedToTextMessageId);
    writer.writeByteArray(UserReactionsKey, reactions);
    return writer.toByteArray();
}

TextMessageProperties TextMessageProperties::fromByteArray(const QByteArray &bytes)
{
    TextMessageProperties result;
    ArgMap map;
    if (!ArgMap::fromByteArray(bytes, &map))
        return result;

    result.m_priority = TextMessagePriority::fromInt(map.int8Value(PriorityKey, TextMessagePriority::Normal));
    result.m_lastEditedUtcMillis = map.int64Value(LastEditedKey, 0);
    result.m_textMessageReadTimestamps =
        TextMessageReadTimestamps::fromByteArray(map.byteArrayValue(ReadTimestampsKey, QByteArray()));
    result.m_issueType = IssueType::fromInt(map.int8Value(IssueTypeKey, IssueType::Task));
    result.m_issueStatus = IssueStatus::fromInt(map.int8Value(IssueStatusKey, IssueStatus::Backlog));
    result.m_issueAssignees = FlatSet<qint64>(map.int64ListValue(IssueAssigneesKey, QList<qint64>()));
    result.m_dateTimeDuration = DateTimeDuration::fromByteArray(map.byteArrayValue(DateTimeDurationKey, QByteArray()));
    result.m_repliedToTextMessageId = map.int64Value(RepliedToKey, -1);
    result.m_userReactions = TextMessageUserReactions::fromByteArray(map.byteArrayValue(UserReactionsKey, QByteArray()));
    return result;
}

TextMessageReadTimestamps TextMessageProperties::textMessageReadTimestampsFromByteArray(const QByteArray &properties)
{
    // The storage reads the marks of every message of a user's rooms: the reactions and the other values are
    // checked as fromByteArray checks them (so both readers agree on every record) but never copied or decoded.
    ArgList value;
    if (!ArgMap::valueFromByteArray(properties, ReadTimestampsKey, &value))
        return TextMessageReadTimestamps();
    QByteArray readTimestamps;
    value.getByteArray(0, &readTimestamps);
    return TextMessageReadTimestamps::fromByteArray(readTimestamps);
}

QString TextMessageProperties::toString() const
{
    ToStringBuilder builder(QStringLiteral("TextMessageProperties"));
    builder.add(QStringLiteral("m_priority.name()"), m_priority.name());
    builder.add(QStringLiteral("m_lastEditedUtcMillis"), QString::number(m_lastEditedUtcMillis));
    builder.add(QStringLiteral("m_textMessageReadTimestamps.toString()"),
                TextMessageReadTimestamps::toString(m_textMessageReadTimestamps));
    builder.add(QStringLiteral("m_issueType.name()"), m_issueType.name());
    builder.add(QStringLiteral("m_issueStatus.name()"), m_issueStatus.name());
    builder.addInt64List(QStringLiteral("m_issueAssignees"), m_issueAssignees.values());
    builder.add(QStringLiteral("m_dateTimeDuration.toDebugString()"), m_dateTimeDuration.toDebugString());
    builder.add(QStringLiteral("m_repliedToTextMessageId"), QString::number(m_repliedToTextMessageId));
    return builder.toString();
}
