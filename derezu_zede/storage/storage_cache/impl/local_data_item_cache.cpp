/*
 * Passes calls on local data items straight to the wrapped DAO and keeps nothing between them. A
 * read therefore sees the table as it is, and there is no state to clear when a transaction is
 * rolled back or the storage cache is emptied. The wrapped pointer is not owned and must outlive
 * this object.
 */
#include "local_data_item_cache.h"

namespace storage_cache_impl {

LocalDataItemCache::LocalDataItemCache(LocalDataItemDao *wrapped)
    : m_wrapped(wrapped)
{
}

qint64 LocalDataItemCache::nextLocalDataItemId()
{
    return m_wrapped->nextLocalDataItemId();
}

void LocalDataItemCache::insertOrReplaceLocalDataItem(const LocalDataItem &item)
{
    m_wrapped->insertOrReplaceLocalDataItem(item);
}

LocalDataItem LocalDataItemCache::selectLocalDataItemByLocalDataItemId(qint64 localDataItemId)
{
    return m_wrapped->selectLocalDataItemByLocalDataItemId(localDataItemId);
}

QList<LocalDataItem> LocalDataItemCache::selectLocalDataItemsByDataType(const LocalDataItemDataType &dataType,
                                                                        int limit)
{
    return m_wrapped->selectLocalDataItemsByDataType(dataType, limit);
}

void LocalDataItemCache::deleteLocalDataItemByLocalDataItemId(qint64 localDataItemId)
{
    m_wrapped->deleteLocalDataItemByLocalDataItemId(localDataItemId);
}

void LocalDataItemCache::deleteLocalDataItemsByDataType(const LocalDataItemDataType &dataType)
{
    m_wrapped->deleteLocalDataItemsByDataType(dataType);
}

QString LocalDataItemCache::toString() const
{
    // The text is fixed, as there are no entries to count.
    return QStringLiteral("LocalDataItemCache[Empty]");
}

} // namespace storage_cache_impl
