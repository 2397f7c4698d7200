/*
 * Hides the concrete class: create() builds a StorageCacheImpl and hands it out as a StorageCache.
 */
#include "storage_cache.h"

#include "impl/storage_cache_impl.h"

StorageCache::StorageCache(QObject *parent)
    : Storage(parent)
{
}

StorageCache *StorageCache::create(Storage *storage, QObject *parent)
{
    return new storage_cache_impl::StorageCacheImpl(storage, parent);
}
