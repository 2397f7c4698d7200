/*
 * Packs a map of message ids and read times into an ArgList of two parallel Int64 lists and
 * unpacks it again. Position i of the first list belongs to position i of the second. The type tag
 * changes together with the bytes, and the reader checks the tag before it parses anything.
 */
#include "local_data_item.h"

#include "arg_list.h"
#include "to_string_builder.h"

#include <QDebug>

LocalDataItem::LocalDataItem(qint64 localDataItemId, const LocalDataItemDataType &dataType, const QByteArray &data)
    : m_isNull(false)
    , m_localDataItemId(localDataItemId)
    , m_dataType(dataType)
    , m_data(data)
{
}

void LocalDataItem::setDataAsTextMessagesReadTimestamps(const QMap<qint64, qint64> &readTimestamps)
{
    QList<qint64> textMessageIds;
    QList<qint64> readUtcMillis;
    textMessageIds.reserve(readTimestamps.size());
    readUtcMillis.reserve(readTimestamps.size());
    for (auto it = readTimestamps.cbegin(); it != readTimestamps.cend(); ++it) {
        textMessageIds.append(it.key());
        readUtcMillis.append(it.value());
    }
    ArgList args;
    // Each list is counted as 5 bytes plus 8 per entry: three entries reserve 2 * (5 + 24) = 58
    // bytes for the 2 elements.
    args.reserve(2 * (5 + 8 * readTimestamps.size()), 2);
    args.appendInt64List(textMessageIds);
    args.appendInt64List(readUtcMillis);
    m_dataType = LocalDataItemDataType(LocalDataItemDataType::TextMessagesReadTimestamps);
    m_data = args.toByteArray();
}

QMap<qint64, qint64> LocalDataItem::dataAsTextMessagesReadTimestamps() const
{
    if (m_dataType.value() != LocalDataItemDataType::TextMessagesReadTimestamps) {
        qCritical() << "Wrong data type:" << m_dataType.name();
        return {};
    }
    ArgList args;
    QList<qint64> textMessageIds;
    QList<qint64> readUtcMillis;
    // The sizes must agree because the loop below indexes both lists by the length of the first.
    if (!ArgList::fromByteArray(m_data, &args) || !args.getInt64List(0, &textMessageIds)
        || !args.getInt64List(1, &readUtcMillis) || textMessageIds.size() != readUtcMillis.size()) {
        qCritical() << "Wrong args:" << args.toString();
        return {};
    }
    // From the last position to the first, so of a repeated id the time at its first position wins.
    QMap<qint64, qint64> result;
    // insert() replaces an earlier value: ids 7, 9, 7 with times 10, 20, 30 end as 7 with 10 and 9
    // with 20.
    for (qsizetype i = textMessageIds.size() - 1; i >= 0; --i)
        result.insert(textMessageIds.at(i), readUtcMillis.at(i));
    return result;
}

QString LocalDataItem::toString() const
{
    ToStringBuilder builder(QStringLiteral("LocalDataItem"));
    builder.add(QStringLiteral("m_dataType.name()"), m_dataType.name());
    // The check keeps the reader from logging a critical line for an item of another type, which
    // prints its type name alone.
    if (m_dataType.value() == LocalDataItemDataType::TextMessagesReadTimestamps) {
        const QMap<qint64, qint64> readTimestamps = dataAsTextMessagesReadTimestamps();
        builder.addInt64List(QStringLiteral("textMessageIds"), readTimestamps.keys());
        builder.addInt64List(QStringLiteral("readTimestamps"), readTimestamps.values());
    }
    return builder.toString();
}
