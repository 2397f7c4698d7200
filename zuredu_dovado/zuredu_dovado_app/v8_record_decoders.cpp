// Decoders of the two serialized records of version 8: the metadata of a text message and the profile of a
// user, both ArgLists. Every defect is a warning; the defective entry is skipped and the rest kept.
#include "v8_to_v9_database_convertor.h"

#include "arg_list.h"
#include "byte_array_reader.h"
#include "date_time_duration.h"
#include "flat_set.h"
#include "text_message_read_timestamps.h"

#include <QDate>
#include <QDebug>
#include <QMap>
#include <QVariant>

namespace {

// The numbers are those stored in version 8 databases, so they can't be changed. The underlying
// type matches the getInt8() that reads a key.
enum MetadataKey : qint8 {
    MessageTypeKey = 1,
    DateTimeDurationKey = 2,
    IssueStatusKey = 3,
    IssueTypeKey = 4,
    IssueAssigneeKey = 5,
    PropertiesKey = 6,
};

// Read with getInt16(), one size wider than the metadata keys. IgnoredPropertyKey is within the
// accepted range so that a byte array stored under it passes without a warning; its value isn't
// used.
enum MetadataPropertyKey : qint16 {
    LastEditedKey = 1,
    ReadTimestampsKey = 2,
    IgnoredPropertyKey = 3,
};

// Profile field keys 1 to 13: which are texts, which text lists and which the date of birth.
constexpr qint16 firstProfileKey = 1;
constexpr qint16 dateOfBirthKey = 6;
// The four text lists have to stay next to each other, as isStringListKey() tests a range.
constexpr qint16 phoneNumbersKey = 10;
constexpr qint16 emailAddressesKey = 11;
constexpr qint16 socialProfileUrlsKey = 12;
constexpr qint16 postalAddressesKey = 13;

// The Julian days of dates that QDate can hold.
constexpr qint64 minimumJulianDay = -784350574879LL;
constexpr qint64 maximumJulianDay = 784354017364LL;

bool isStringListKey(qint16 key)
{
    return key >= phoneNumbersKey && key <= postalAddressesKey;
}

// Reads the value of a metadata key from the list and applies it; false when the element has another type.
bool applyMetadataValue(const ArgList &list, qsizetype index, qint8 key, TextMessageType *type,
                        TextMessageProperties *properties)
{
    switch (key) {
    case MessageTypeKey: {
        qint16 value = 0;
        if (!list.getInt16(index, &value))
            return false;
        *type = TextMessageType::fromInt(value);
        return true;
    }
    case DateTimeDurationKey: {
        QByteArray value;
        if (!list.getByteArray(index, &value))
            return false;
        const DateTimeDuration dateTimeDuration = DateTimeDuration::fromByteArray(value);
        // A null duration leaves the property unset and still counts as read, so no warning about
        // the value type follows.
        if (!dateTimeDuration.isNull())
            properties->setDateTimeDuration(dateTimeDuration);
        return true;
    }
    case IssueStatusKey: {
        qint8 value = 0;
        if (!list.getInt8(index, &value))
            return false;
        properties->setIssueStatus(IssueStatus::fromInt(value));
        return true;
    }
    case IssueTypeKey: {
        qint8 value = 0;
        if (!list.getInt8(index, &value))
            return false;
        properties->setIssueType(IssueType::fromInt(value));
        return true;
    }
    case IssueAssigneeKey: {
        qint64 value = 0;
        if (!list.getInt64(index, &value))
            return false;
        // Version 8 stores one assignee for an issue while the properties hold a set, so the value
        // becomes a set of one.
        properties->setIssueAssignees(FlatSet<qint64>{value});
        return true;
    }
    case PropertiesKey: {
        QByteArray value;
        if (!list.getByteArray(index, &value))
            return false;
        // Defects inside the nested list are warned about there; the value itself had the right
        // type, so this returns true whatever was found in it.
        V8ToV9DatabaseConvertor::processSerializedTextMessageMetadataProperties(value, properties);
        return true;
    }
    }
    return false;
}

} // namespace

void V8ToV9DatabaseConvertor::processSerializedTextMessageMetadata(const QByteArray &metadata,
                                                                   TextMessageType *type,
                                                                   TextMessageProperties *properties)
{
    // Nothing is written to type or properties unless an entry is read, so the caller's initial
    // values remain for keys that are missing or defective.
    ArgList list;
    if (!ArgList::fromByteArray(metadata, &list)) {
        qWarning() << "Incorrect serialized message metadata data";
        return;
    }
    // Keys and values alternate: key at k, value at k + 1. Stepping by two even after a bad key
    // drops its value with it and keeps the pairs aligned. When a key occurs twice, the later
    // value is applied over the earlier one. With five elements the last key asks for a value at
    // index 5, which the getter has to refuse.
    for (qsizetype k = 0; k < list.size(); k += 2) {
        qint8 key = 0;
        if (!list.getInt8(k, &key) || key < MessageTypeKey || key > PropertiesKey) {
            qWarning() << "Incorrect metadata type at" << k;
            continue;
        }
        if (!applyMetadataValue(list, k + 1, key, type, properties))
            qWarning() << "Incorrect metadata value type at" << k + 1;
    }
}

void V8ToV9DatabaseConvertor::processSerializedTextMessageMetadataProperties(const QByteArray &data,
                                                                             TextMessageProperties *properties)
{
    ArgList list;
    if (!ArgList::fromByteArray(data, &list)) {
        qWarning() << "Incorrect metadata properties data";
        return;
    }
    // The same alternating layout as in the metadata, but here each value must be a byte array,
    // whatever the property.
    for (qsizetype k = 0; k < list.size(); k += 2) {
        qint16 key = 0;
        if (!list.getInt16(k, &key) || key < LastEditedKey || key > IgnoredPropertyKey) {
            qWarning() << "Incorrect property key type at" << k;
            continue;
        }
        QByteArray value;
        if (!list.getByteArray(k + 1, &value)) {
            qWarning() << "Incorrect property data type at" << k;
            continue;
        }
        if (key == LastEditedKey) {
            // The timestamp isn't a number in the list itself: it is a 64-bit integer packed into
            // the byte array.
            ByteArrayReader reader(value);
            qint64 lastEdited = 0;
            if (!reader.readInt64(&lastEdited))
                qWarning() << "Failed to read last edited timestamp";
            else
                properties->setLastEditedUtcMillis(lastEdited);
        } else if (key == ReadTimestampsKey) {
            const TextMessageReadTimestamps timestamps = TextMessageReadTimestamps::fromByteArray(value);
            if (!timestamps.isEmpty())
                properties->setTextMessageReadTimestamps(timestamps);
        }
    }
}

UserProperties V8ToV9DatabaseConvertor::userPropsFromSerializedProfileFields(const QByteArray &profileFields)
{
    ArgList list;
    if (!ArgList::fromByteArray(profileFields, &list)) {
        qWarning() << "Invalid serialized profile fields data";
        return UserProperties();
    }

    // Values are collected first and set after the loop. A repeated key keeps its last readable
    // value, since a defective repeat doesn't get as far as insert().
    QMap<qint16, QString> texts;
    QMap<qint16, QStringList> textLists;
    // -1 stands for no date read, so a stored -1 is taken for a missing date as well.
    qint64 julianDay = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QByteArray fieldBytes;
        if (!list.getByteArray(i, &fieldBytes)) {
            qWarning() << "Serialized profile field at" << i << "has incorrect type";
            continue;
        }
        // Each field is a list of its own inside a byte array, with the key at 0 and the value at
        // 1. A damaged field therefore costs only itself, and the loop steps by one.
        ArgList field;
        if (!ArgList::fromByteArray(fieldBytes, &field)) {
            qWarning() << "Failed to deserialize profile field at" << i;
            continue;
        }
        qint16 key = 0;
        if (!field.getInt16(0, &key) || key < firstProfileKey || key > postalAddressesKey) {
            qWarning() << "Invalid type of profile field at" << i;
            continue;
        }
        bool valueRead = false;
        if (key == dateOfBirthKey) {
            qint64 value = 0;
            valueRead = field.getInt64(1, &value);
            if (valueRead)
                julianDay = value;
        } else if (isStringListKey(key)) {
            QStringList value;
            valueRead = field.getStringList(1, &value);
            if (valueRead)
                textLists.insert(key, value);
        } else {
            QString value;
            valueRead = field.getString(1, &value);
            if (valueRead)
                texts.insert(key, value);
        }
        if (!valueRead)
            qWarning() << "Invalid value of profile field at" << i;
    }

    UserProperties properties;
    // value() gives an empty text for a key that wasn't stored. Key 6 is absent from this row
    // because it is the date of birth.
    properties.setTitle(texts.value(1));
    properties.setFirstName(texts.value(2));
    properties.setMiddleName(texts.value(3));
    properties.setLastName(texts.value(4));
    properties.setNickname(texts.value(5));
    properties.setJobTitle(texts.value(7));
    properties.setJobDepartment(texts.value(8));
    properties.setJobDescription(texts.value(9));
    properties.setPhoneNumbers(textLists.value(phoneNumbersKey));
    properties.setSocialProfileUrls(textLists.value(socialProfileUrlsKey));
    properties.setPostalAddresses(textLists.value(postalAddressesKey));
    // A day outside the range, such as 784354017365, gives a null date just like a missing one.
    if (julianDay != -1 && julianDay >= minimumJulianDay && julianDay <= maximumJulianDay)
        properties.setDateOfBirth(QDate::fromJulianDay(julianDay));
    else
        properties.setDateOfBirth(QDate());
    // Only the first address is kept: from a, b the result is a, and from a missing or empty list
    // an empty text.
    properties.setEmailAddress(textLists.value(emailAddressesKey).value(0));
    return properties;
}
