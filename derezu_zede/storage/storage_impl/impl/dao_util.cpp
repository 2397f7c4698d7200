/*
 * Joins ids for SQL lists and computes SHA-1 checksums over 64-bit numbers, either given as a list
 * or read from a query.
 */
#include "dao_util.h"

#include "dao_context.h"
#include "entity_id_util.h"
#include "sqlite_statement_cursor.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace storage_impl {

QString DaoUtil::joinIds(const QList<qint64> &ids)
{
    return EntityIdUtil::joinIds(ids, 10);
}

QByteArray DaoUtil::sha1OfInt64s(const QList<qint64> &values)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const qint64 value : values) {
        char bytes[8];
        // The fixed byte order makes the hash the same on every platform: 258 becomes the bytes 02
        // 01 00 00 00 00 00 00.
        qToLittleEndian(value, bytes);
        hash.addData(QByteArrayView(bytes, sizeof bytes));
    }
    return hash.result();
}

// The hash depends on the row order, so sql needs an ORDER BY for a repeatable result. Two rows
// give four numbers: id, time, id, time.
QByteArray DaoUtil::idAndLastModifiedChecksum(DaoContext *context, const QString &sql)
{
    QList<qint64> values;
    SQLiteStatementCursor cursor(sql, context->database());
    while (cursor.nextRow()) {
        values.append(cursor.readNextInt64());
        values.append(cursor.readNextInt64());
    }
    return sha1OfInt64s(values);
}

} // namespace storage_impl
