#pragma once

// A blob the server keeps for itself in the database: a map of text-message read times, or the storage
// cache's snapshot (opaque here).

#include "local_data_item_data_type.h"

#include <QByteArray>
#include <QMap>
#include <QString>

class LocalDataItem
{
public:
    // The null item: id 0, type Undefined, no data.
    LocalDataItem() = default;
    LocalDataItem(qint64 localDataItemId, const LocalDataItemDataType &dataType, const QByteArray &data);

    bool isNull() const { return m_isNull; }
    qint64 localDataItemId() const { return m_localDataItemId; }
    const LocalDataItemDataType &dataType() const { return m_dataType; }
    const QByteArray &data() const { return m_data; }

    // Makes the item hold the map of text message id to read time; the id and the null flag stay.
    void setDataAsTextMessagesReadTimestamps(const QMap<qint64, qint64> &readTimestamps);
    // The map back; an item of another type or with bad data gives an empty map and one critical line.
    QMap<qint64, qint64> dataAsTextMessagesReadTimestamps() const;

    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_localDataItemId = 0;
    LocalDataItemDataType m_dataType = LocalDataItemDataType(LocalDataItemDataType::Undefined);
    QByteArray m_data;
};
