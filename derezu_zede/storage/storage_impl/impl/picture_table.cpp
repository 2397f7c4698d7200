#include "picture_table.h"

#include "dao_context.h"
#include "dao_util.h"
#include "room_picture.h"
#include "sqlite_statement_cursor.h"
#include "user_picture.h"

#include <QLatin1String>

namespace storage_impl {

template <typename Picture>
PictureTable<Picture>::PictureTable(DaoContext *context, const char *createTableSql,
                                    const PictureTableStatements &statements)
    : m_context(context)
    , m_statements(statements)
{
    m_context->exec(createTableSql);
}

template <typename Picture>
void PictureTable<Picture>::insertOrReplace(qint64 ownerId, const Picture &picture)
{
    SQLiteStatementCursor cursor(m_context->statement(m_statements.insertOrReplace));
    cursor.bindNextInt64(ownerId);
    cursor.bindNextByteArray(picture.imageData());
    cursor.bindNextByteArray(picture.properties().toByteArray());
    cursor.bindNextInt64(picture.createdUtcMillis());
    cursor.bindNextInt64(picture.lastModifiedUtcMillis());
    cursor.exec();
}

template <typename Picture>
void PictureTable<Picture>::deleteByOwnerId(qint64 ownerId)
{
    SQLiteStatementCursor cursor(m_context->statement(m_statements.deleteById));
    cursor.bindNextInt64(ownerId);
    cursor.exec();
}

template <typename Picture>
Picture PictureTable<Picture>::selectByOwnerId(qint64 ownerId)
{
    SQLiteStatementCursor cursor(m_context->statement(m_statements.selectById));
    cursor.bindNextInt64(ownerId);
    if (!cursor.nextRow())
        return Picture();
    const qint64 id = cursor.readNextInt64();
    const QByteArray imageData = cursor.readNextByteArray();
    cursor.readNextByteArray(); // the properties record carries no data
    const qint64 createdUtcMillis = cursor.readNextInt64();
    const qint64 lastModifiedUtcMillis = cursor.readNextInt64();
    return Picture(id, imageData, {}, createdUtcMillis, lastModifiedUtcMillis);
}

template <typename Picture>
QByteArray PictureTable<Picture>::selectChecksumByOwnerIds(const QList<qint64> &ownerIds)
{
    return DaoUtil::idAndLastModifiedChecksum(m_context, QLatin1String(m_statements.checksumHead)
                                                             + DaoUtil::joinIds(ownerIds)
                                                             + QLatin1String(m_statements.checksumTail));
}

template <typename Picture>
QMap<qint64, qint64> PictureTable<Picture>::selectLastModifiedByOwnerIds(const QList<qint64> &ownerIds)
{
    QMap<qint64, qint64> lastModifiedByOwnerId;
    SQLiteStatementCursor cursor(QLatin1String(m_statements.checksumHead) + DaoUtil::joinIds(ownerIds)
                                     + QLatin1String(m_statements.checksumTail),
                                 m_context->database());
    while (cursor.nextRow()) {
        const qint64 ownerId = cursor.readNextInt64();
        lastModifiedByOwnerId.insert(ownerId, cursor.readNextInt64());
    }
    return lastModifiedByOwnerId;
}

template <typename Picture>
qint64 PictureTable<Picture>::selectLastModifiedByOwnerId(qint64 ownerId)
{
    SQLiteStatementCursor cursor(m_context->statement(m_statements.selectLastModified));
    cursor.bindNextInt64(ownerId);
    return cursor.nextRow() ? cursor.readNextInt64() : -1;
}

template <typename Picture>
qint64 PictureTable<Picture>::selectCount()
{
    SQLiteStatementCursor cursor(m_context->statement(m_statements.selectCount));
    return cursor.nextRow() ? cursor.readNextInt64() : 0;
}

template class PictureTable<UserPicture>;
template class PictureTable<RoomPicture>;

} // namespace storage_impl
