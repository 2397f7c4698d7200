#pragma once

#include "local_data_item.h"
#include "local_data_item_data_type.h"

#include <QList>
#include <QtGlobal>

// The LOCAL_DATA_ITEM table: typed blobs that belong to this server alone. Storing an item of the type
// StorageCache installs triggers that delete it at the next change of any other table.
class LocalDataItemDao
{
public:
    virtual ~LocalDataItemDao() = default;

    virtual qint64 nextLocalDataItemId() = 0;
    virtual void insertOrReplaceLocalDataItem(const LocalDataItem &item) = 0;
    virtual LocalDataItem selectLocalDataItemByLocalDataItemId(qint64 localDataItemId) = 0;
    // Ascending by id; a limit of -1 means all.
    virtual QList<LocalDataItem> selectLocalDataItemsByDataType(const LocalDataItemDataType &dataType, int limit) = 0;
    virtual void deleteLocalDataItemByLocalDataItemId(qint64 localDataItemId) = 0;
    virtual void deleteLocalDataItemsByDataType(const LocalDataItemDataType &dataType) = 0;
};
