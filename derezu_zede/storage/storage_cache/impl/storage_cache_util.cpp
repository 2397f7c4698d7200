/*
 * Turns the id-keyed hashes of the cache snapshot into bytes and back. Writing and reading both
 * walk a flat run of key and value pairs with no count in front, so the end of the bytes ends the
 * hash. The nested form wraps the single-level form, so its functions call the single-level ones
 * for the inner hash.
 */
#include "storage_cache_util.h"

#include "arg_list.h"
#include "arg_reader.h"

#include <QDebug>

namespace storage_cache_impl {

QByteArray StorageCacheUtil::toByteArray(const QHash<qint64, QByteArray> &hash)
{
    ArgList args;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
        args.appendInt64(it.key());
        args.appendByteArray(it.value());
    }
    return args.toByteArray();
}

QByteArray StorageCacheUtil::toByteArray(const QHash<qint64, QHash<qint64, QByteArray>> &hash)
{
    ArgList args;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
        args.appendInt64(it.key());
        args.appendByteArray(toByteArray(it.value()));
    }
    return args.toByteArray();
}

bool StorageCacheUtil::fromByteArray(const QByteArray &bytes, QHash<qint64, QByteArray> *out)
{
    ArgReader reader(bytes);
    QHash<qint64, QByteArray> hash;
    while (reader.hasNext()) {
        const qint64 key = reader.readInt64();
        const QByteArray value = reader.readByteArray();
        // One check covers both reads of the pair, before either value is used.
        if (reader.hasError()) {
            qCritical() << reader.errorText();
            return false;
        }
        // A repeated key keeps the last value: the pairs 5=a and 5=b give 5=b.
        hash.insert(key, value);
    }
    *out = std::move(hash);
    return true;
}

bool StorageCacheUtil::fromByteArray(const QByteArray &bytes, QHash<qint64, QHash<qint64, QByteArray>> *out)
{
    ArgReader reader(bytes);
    QHash<qint64, QHash<qint64, QByteArray>> hash;
    while (reader.hasNext()) {
        const qint64 key = reader.readInt64();
        const QByteArray innerBytes = reader.readByteArray();
        if (reader.hasError()) {
            qCritical() << reader.errorText();
            return false;
        }
        QHash<qint64, QByteArray> inner;
        // The inner call has already logged the bad pair, so nothing is logged again here.
        if (!fromByteArray(innerBytes, &inner))
            return false;
        hash.insert(key, std::move(inner));
    }
    *out = std::move(hash);
    return true;
}

} // namespace storage_cache_impl
