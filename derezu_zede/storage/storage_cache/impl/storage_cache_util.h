#pragma once

#include <QByteArray>
#include <QHash>
#include <QtGlobal>

namespace storage_cache_impl {

// Byte forms of the id-keyed hashes of the cache snapshot: an ArgList of pairs, an Int64 key followed by a
// ByteArray value (for the nested form the value holds the inner hash in the single-level form). Pairs are
// written in the hash's iteration order; readers accept any order.
class StorageCacheUtil
{
public:
    static QByteArray toByteArray(const QHash<qint64, QByteArray> &hash);
    static QByteArray toByteArray(const QHash<qint64, QHash<qint64, QByteArray>> &hash);

    // Replace *out with the hash in the bytes and return true; on a pair that cannot be read log one critical
    // line, leave *out unchanged and return false. Empty bytes give an empty hash.
    static bool fromByteArray(const QByteArray &bytes, QHash<qint64, QByteArray> *out);
    static bool fromByteArray(const QByteArray &bytes, QHash<qint64, QHash<qint64, QByteArray>> *out);
};

} // namespace storage_cache_impl
