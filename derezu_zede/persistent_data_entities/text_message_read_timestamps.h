#pragma once

// Who has read a text message and when: user id to read time (UTC milliseconds), ascending by user id.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

class TextMessageReadTimestamps : public QMap<qint64, qint64>
{
public:
    using QMap::QMap;
    TextMessageReadTimestamps() = default;
    TextMessageReadTimestamps(const QMap<qint64, qint64> &map) : QMap(map) {}

    // Per entry the user id and the read time, 8 bytes little-endian each; nothing else.
    static QByteArray toByteArray(const TextMessageReadTimestamps &timestamps);
    // An incomplete tail is dropped; of repeated user ids the last pair wins.
    static TextMessageReadTimestamps fromByteArray(const QByteArray &bytes);
    static QList<qint64> userIds(const TextMessageReadTimestamps &timestamps);
    static QString toString(const TextMessageReadTimestamps &timestamps);
};
