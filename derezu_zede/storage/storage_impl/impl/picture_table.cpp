/*
 * Stores and reads one picture per owner in either of two tables, with the names and the owner's
 * id supplied by the template argument. The constructor has to run before the other methods, since
 * it creates the table and then the index that the last-modified queries name. On the context's
 * own connection fixed statements come from m_context->statement(), while queries over a list of
 * ids are built as text for one call. Both ways of reading a whole picture end in readPicture.
 */
#include "picture_table.h"

#include "dao_context.h"
#include "dao_util.h"
#include "sqlite_statement_cursor.h"

#include <QLatin1String>

namespace storage_impl {

template <typename Table>
PictureTable<Table>::PictureTable(DaoContext *context)
    : m_context(context)
{
    m_context->exec(Table::kCreateTable);
    // Made from an older database, the index reads every picture once, through the page cache: the cache lets go of
    // them again, so that the server does not start holding the whole table.
    m_context->exec(kCreateLastModifiedIndex.data());
    m_context->exec("PRAGMA shrink_memory");
}

template <typename Table>
void PictureTable<Table>::insertOrReplace(const Picture &picture)
{
    SQLiteStatementCursor cursor(m_context->statement(kInsertOrReplace.data()));
    // The binds follow the column list of kInsertOrReplace; a column added there needs its bind at
    // the same place here.
    cursor.bindNextInt64(Table::ownerId(picture));
    cursor.bindNextByteArray(picture.imageData());
    cursor.bindNextByteArray(picture.properties().toByteArray());
    cursor.bindNextInt64(picture.createdUtcMillis());
    cursor.bindNextInt64(picture.lastModifiedUtcMillis());
    cursor.exec();
}

template <typename Table>
void PictureTable<Table>::deleteByOwnerId(qint64 ownerId)
{
    SQLiteStatementCursor cursor(m_context->statement(kDeleteById.data()));
    cursor.bindNextInt64(ownerId);
    cursor.exec();
}

template <typename Table>
typename PictureTable<Table>::Picture PictureTable<Table>::selectByOwnerId(qint64 ownerId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectById.data()));
    cursor.bindNextInt64(ownerId);
    return readPicture(cursor);
}

template <typename Table>
typename PictureTable<Table>::Picture PictureTable<Table>::selectByOwnerIdOn(SQLiteDatabase *connection,
                                                                              qint64 ownerId)
{
    // The statement is built from its text on the given connection, because those that the context
    // hands out are prepared on the context's own database.
    SQLiteStatementCursor cursor(QLatin1String(kSelectById.data()), connection);
    cursor.bindNextInt64(ownerId);
    return readPicture(cursor);
}

template <typename Table>
typename PictureTable<Table>::Picture PictureTable<Table>::readPicture(SQLiteStatementCursor &cursor)
{
    if (!cursor.nextRow())
        return Picture();
    // SELECT * gives the columns in the table's order and each read moves on by one, so the reads
    // must keep that order, even for a value that is dropped.
    const qint64 id = cursor.readNextInt64();
    const QByteArray imageData = cursor.readNextByteArray();
    cursor.readNextByteArray(); // the properties record carries no data
    const qint64 createdUtcMillis = cursor.readNextInt64();
    const qint64 lastModifiedUtcMillis = cursor.readNextInt64();
    return Picture(id, imageData, {}, createdUtcMillis, lastModifiedUtcMillis);
}

template <typename Table>
QString PictureTable<Table>::idsQuery(const QList<qint64> &ownerIds)
{
    // For the ids 7 and 3 the text asks for USER_ID IN (the two joined) ORDER BY USER_ID ASC, so
    // the rows come as 3, 7 whatever the order of the list.
    return QLatin1String(kChecksumHead.data()) + DaoUtil::joinIds(ownerIds) + QLatin1String(kChecksumTail.data());
}

template <typename Table>
QByteArray PictureTable<Table>::selectChecksumByOwnerIds(const QList<qint64> &ownerIds)
{
    return DaoUtil::idAndLastModifiedChecksum(m_context, idsQuery(ownerIds));
}

template <typename Table>
LastModifiedById PictureTable<Table>::selectLastModifiedByOwnerIds(const QList<qint64> &ownerIds)
{
    LastModifiedById lastModifiedByOwnerId;
    SQLiteStatementCursor cursor(idsQuery(ownerIds), m_context->database());
    while (cursor.nextRow()) {
        // Read into a local first: C++ does not fix the order in which two reads within one
        // argument list would run. An owner without a picture has no row and so no entry in the
        // map.
        const qint64 ownerId = cursor.readNextInt64();
        lastModifiedByOwnerId.insert(ownerId, cursor.readNextInt64());
    }
    return lastModifiedByOwnerId;
}

template <typename Table>
qint64 PictureTable<Table>::selectLastModifiedByOwnerId(qint64 ownerId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectLastModified.data()));
    cursor.bindNextInt64(ownerId);
    return cursor.nextRow() ? cursor.readNextInt64() : -1;
}

template <typename Table>
qint64 PictureTable<Table>::selectCount()
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectCount.data()));
    return cursor.nextRow() ? cursor.readNextInt64() : 0;
}

// The bodies are in this source file, so other files can link only against the tables instantiated
// here; a third picture table needs its own line.
template class PictureTable<UserPictureTable>;
template class PictureTable<RoomPictureTable>;

} // namespace storage_impl
