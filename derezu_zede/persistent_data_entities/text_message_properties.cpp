#include "text_message_properties.h"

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

// The read marks: a ByteArray of their own byte form.
struct ReadTimestampsWire {
    static QByteArray sent(const TextMessageReadTimestamps &marks)
    {
        return TextMessageReadTimestamps::toByteArray(marks);
    }
    static qsizetype payload(const QByteArray &bytes) { return bytes.size(); }
    static void write(PropertyRecordWriter &writer, qint16 key, const QByteArray &bytes)
    {
        writer.writeByteArray(key, bytes);
    }
    static TextMessageReadTimestamps read(const ArgMap &map, qint16 key, const TextMessageReadTimestamps &)
    {
        return TextMessageReadTimestamps::fromByteArray(map.byteArrayValue(key, QByteArray()));
    }
    static QString text(const TextMessageReadTimestamps &marks) { return TextMessageReadTimestamps::toString(marks); }
};

// The meeting time is printed by its debug text.
struct DateTimeDurationWire : PropertyWire<DateTimeDuration> {
    static QString text(const DateTimeDuration &duration) { return duration.toDebugString(); }
};

} // namespace

TESMAR_PROPERTY_RECORD_CODEC(TextMessageProperties)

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
