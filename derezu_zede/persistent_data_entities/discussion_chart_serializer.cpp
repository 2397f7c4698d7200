/*
 * Converts a discussion chart to bytes and back, with its two maps packed as byte blobs of their
 * own. The chart-level functions call the map overloads for these blobs, and the reads have to run
 * in the same order as the appends. Decoders collect into local values and hand them out once
 * their reader reports no error, so a caller gets a complete chart or map, or none of it.
 */
#include "discussion_chart_serializer.h"

#include "arg_list.h"
#include "arg_reader.h"

#include <QDebug>

QByteArray DiscussionChartSerializer::toByteArray(const DiscussionChart &chart)
{
    if (chart.isNull())
        return QByteArray();
    ArgList args;
    args.appendInt64(chart.roomId());
    args.appendInt64List(chart.topLevelTextMessageIds().values());
    args.appendByteArray(toByteArray(chart.discussionTextMessageIdsByTopLevelTextMessageId()));
    args.appendByteArray(toByteArray(chart.createdUtcMillisByTextMessageId()));
    return args.toByteArray();
}

DiscussionChart DiscussionChartSerializer::fromByteArray(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return DiscussionChart();
    ArgReader reader(bytes);
    const qint64 roomId = reader.readInt64();
    const FlatSet<qint64> topLevelIds(reader.readInt64List());
    QMap<qint64, FlatSet<qint64>> discussions;
    // The map overload has already logged its error, so returning without a message keeps it to
    // one critical line.
    if (!fromByteArray(reader.readByteArray(), &discussions))
        return DiscussionChart();
    QMap<qint64, qint64> createdUtcMillis;
    if (!fromByteArray(reader.readByteArray(), &createdUtcMillis))
        return DiscussionChart();
    // Checked once for all four outer reads; until then their values sit in locals and reach no
    // caller.
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return DiscussionChart();
    }
    return DiscussionChart(roomId, topLevelIds, discussions, createdUtcMillis);
}

QByteArray DiscussionChartSerializer::toByteArray(const QMap<qint64, FlatSet<qint64>> &map)
{
    ArgList args;
    // Pairs go out flat in ascending key order, key first: {1: {4, 5}} becomes 1, then the list 4,
    // 5.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        args.appendInt64(it.key());
        args.appendInt64List(it.value().values());
    }
    return args.toByteArray();
}

QByteArray DiscussionChartSerializer::toByteArray(const QMap<qint64, qint64> &map)
{
    ArgList args;
    // Two integers are appended per entry, so 3 entries reserve 54 and 6.
    args.reserve(map.size() * 18, map.size() * 2);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        args.appendInt64(it.key());
        args.appendInt64(it.value());
    }
    return args.toByteArray();
}

bool DiscussionChartSerializer::fromByteArray(const QByteArray &bytes, QMap<qint64, FlatSet<qint64>> *map)
{
    QMap<qint64, FlatSet<qint64>> result;
    ArgReader reader(bytes);
    while (reader.hasNext()) {
        const qint64 key = reader.readInt64();
        FlatSet<qint64> ids(reader.readInt64List());
        // Tested before the insert, so that a pair cut short in its key or its ids never enters
        // the map.
        if (reader.hasError())
            break;
        result.insert(key, ids);
    }
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return false;
    }
    *map = result;
    return true;
}

bool DiscussionChartSerializer::fromByteArray(const QByteArray &bytes, QMap<qint64, qint64> *map)
{
    QMap<qint64, qint64> result;
    ArgReader reader(bytes);
    while (reader.hasNext()) {
        const qint64 key = reader.readInt64();
        const qint64 value = reader.readInt64();
        if (reader.hasError())
            break;
        // If a key occurs twice in the bytes, the later value replaces the earlier one.
        result.insert(key, value);
    }
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return false;
    }
    *map = result;
    return true;
}
