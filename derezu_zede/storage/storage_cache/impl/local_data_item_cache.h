#pragma once

#include "local_data_item_dao.h"

#include <QString>

namespace storage_cache_impl {

// Local data items are read rarely (read timestamps, the cache snapshot): every call goes to the database.
class LocalDataItemCache : public LocalDataItemDao
{
public:
    explicit LocalDataItemCache(LocalDataItemDao *wrapped);

    qint64 nextLocalDataItemId() override;
    void insertOrReplaceLocalDataItem(const LocalDataItem &item) override;
    LocalDataItem selectLocalDataItemByLocalDataItemId(qint64 localDataItemId) override;
    QList<LocalDataItem> selectLocalDataItemsByDataType(const LocalDataItemDataType &dataType, int limit) override;
    void deleteLocalDataItemByLocalDataItemId(qint64 localDataItemId) override;
    void deleteLocalDataItemsByDataType(const LocalDataItemDataType &dataType) override;

    QString toString() const;

private:
    LocalDataItemDao *m_wrapped;
};

} // namespace storage_cache_impl
