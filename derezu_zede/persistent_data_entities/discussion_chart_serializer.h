#pragma once

#include "discussion_chart.h"
#include "flat_set.h"

#include <QByteArray>
#include <QMap>

// The byte form in which the discussion chart cache stores its charts: an ArgList of the room id, the top-level
// ids, the discussion map and the creation-time map, each map an ArgList of its own inside a ByteArray.
class DiscussionChartSerializer
{
public:
    // Empty bytes for the null chart.
    static QByteArray toByteArray(const DiscussionChart &chart);
    // Empty bytes give the null chart silently; unreadable bytes give it with one critical line.
    static DiscussionChart fromByteArray(const QByteArray &bytes);

    static QByteArray toByteArray(const QMap<qint64, FlatSet<qint64>> &map);
    static QByteArray toByteArray(const QMap<qint64, qint64> &map);
    // Replace the target with the map in the bytes and return true; on unreadable bytes log one critical line,
    // leave the target unchanged and return false. Empty bytes are an empty map.
    static bool fromByteArray(const QByteArray &bytes, QMap<qint64, FlatSet<qint64>> *map);
    static bool fromByteArray(const QByteArray &bytes, QMap<qint64, qint64> *map);
};
