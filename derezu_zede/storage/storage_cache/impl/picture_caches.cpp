/*
 * Supplies the fixed texts that stand for the two picture DAO wrappers in
 * StorageCacheImpl::toString().
 */
#include "picture_caches.h"

namespace storage_cache_impl {

// They hold nothing.
QString UserPictureCache::toString() const
{
    return QStringLiteral("UserPictureCache[0]");
}

QString RoomPictureCache::toString() const
{
    return QStringLiteral("RoomPictureCache[0]");
}

} // namespace storage_cache_impl
