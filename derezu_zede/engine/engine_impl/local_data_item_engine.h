#pragma once

// The server's own records in the LOCAL_DATA_ITEM table, as far as the engines write them: the read times
// that a bulk read marking set, kept per batch of messages. Each creation and deletion is announced.

#include "local_data_item.h"
#include "local_data_item_data_type.h"

#include <QList>
#include <QObject>

class LocalDataItemEngine : public QObject
{
public:
    explicit LocalDataItemEngine(QObject *parent)
        : QObject(parent)
    {
    }

    // Records that the messages were read at the time: one new item per 100 ids, in the list's order. An empty
    // list records nothing.
    virtual void createTextMessagesReadTimestampsLocalDataItems(const QList<qint64> &textMessageIds,
                                                                qint64 readUtcMillis) = 0;
    // The items of the type, ascending by id, at most limit of them; all of them for -1.
    virtual QList<LocalDataItem> localDataItemsByDataType(const LocalDataItemDataType &dataType, int limit) = 0;
    // An id without an item changes nothing and logs nothing.
    virtual void deleteLocalDataItemByLocalDataItemId(qint64 localDataItemId) = 0;
};
