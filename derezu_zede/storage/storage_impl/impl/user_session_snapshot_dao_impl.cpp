/*
 * Stores session snapshots in USER_SESSION_SNAPSHOT and reads them back, with the session id kept
 * as hexadecimal text. Inserting and deleting by id both encode the raw id with toHex, so they
 * agree on the stored form. Reading all snapshots also tidies the table: fromRow turns down a row
 * whose id does not parse, and the row is then deleted by its rowid once the reading is over.
 */
#include "user_session_snapshot_dao_impl.h"

#include "byte_array_util.h"
#include "dao_context.h"
#include "sqlite_statement_cursor.h"
#include "storage_schema.h"

#include <QDebug>

#include <algorithm>

namespace storage_impl {

namespace {
// rowid last, so the columns keep their table order; it finds the rows whose id cannot be bound back.
const char kSelectAll[] = "SELECT *, rowid FROM USER_SESSION_SNAPSHOT";
const char kInsert[] = "INSERT INTO USER_SESSION_SNAPSHOT (USER_SESSION_ID, USER_ID, PROPERTIES, "
                       "LAST_ACCESSED_BY_CLIENT_UTC_MILLIS) VALUES (?, ?, ?, ?)";
const char kDeleteById[] = "DELETE FROM USER_SESSION_SNAPSHOT WHERE USER_SESSION_ID = ?";
const char kDeleteByRowId[] = "DELETE FROM USER_SESSION_SNAPSHOT WHERE rowid = ?";
const char kDeleteAll[] = "DELETE FROM USER_SESSION_SNAPSHOT";

// Accepts an even number of hexadecimal digits in either case: 0aF3 passes, 0aF fails on its
// length and 0g on its g. Empty text passes too, as it has an even length and no character to
// fail.
bool isHexText(const QString &text)
{
    if (text.size() % 2 != 0)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
}
} // namespace

UserSessionSnapshotDaoImpl::UserSessionSnapshotDaoImpl(DaoContext *context)
    : m_context(context)
{
    m_context->exec(StorageSchema::kCreateUserSessionSnapshotTable);
}

QList<UserSessionSnapshot> UserSessionSnapshotDaoImpl::selectAllUserSessionSnapshots()
{
    QList<UserSessionSnapshot> snapshots;
    // Row ids are gathered first and deleted after the block below, so that the table is not
    // changed while the select still walks over it.
    QList<qint64> unreadableRowIds;
    {
        SQLiteStatementCursor cursor(m_context->statement(kSelectAll));
        while (cursor.nextRow()) {
            UserSessionSnapshot snapshot;
            // The rowid can be read next even after a failure, because fromRow has by then taken
            // the four columns before it.
            if (fromRow(cursor, &snapshot))
                snapshots.append(snapshot);
            else
                unreadableRowIds.append(cursor.readNextInt64());
        }
    }
    if (!unreadableRowIds.isEmpty()) {
        // Opened only when there is something to delete, so an ordinary read writes nothing. The
        // release comes after the last delete; an exception from one of them skips it.
        AtomicWrite atomicWrite(m_context);
        for (const qint64 rowId : unreadableRowIds) {
            SQLiteStatementCursor cursor(m_context->statement(kDeleteByRowId));
            cursor.bindNextInt64(rowId);
            cursor.exec();
        }
        atomicWrite.release();
    }
    return snapshots;
}

void UserSessionSnapshotDaoImpl::insertUserSessionSnapshot(const UserSessionSnapshot &snapshot)
{
    SQLiteStatementCursor cursor(m_context->statement(kInsert));
    // Bound as a blob: the stored values are blobs of the hexadecimal characters, and lookups compare blobs.
    cursor.bindNextByteArray(snapshot.userSessionId().toHex());
    cursor.bindNextInt64(snapshot.userId());
    cursor.bindNextByteArray(snapshot.properties().toByteArray());
    cursor.bindNextInt64(snapshot.lastAccessedByClientUtcMillis());
    cursor.exec();
}

void UserSessionSnapshotDaoImpl::deleteUserSessionSnapshotByUserSessionId(const QByteArray &sessionId)
{
    SQLiteStatementCursor cursor(m_context->statement(kDeleteById));
    // Encoded just as on insert: the bytes 0A F3 are bound as the blob 0af3, in lower case.
    cursor.bindNextByteArray(sessionId.toHex());
    cursor.exec();
}

void UserSessionSnapshotDaoImpl::deleteAllUserSessionSnapshots()
{
    SQLiteStatementCursor(m_context->statement(kDeleteAll)).exec();
}

bool UserSessionSnapshotDaoImpl::fromRow(SQLiteStatementCursor &cursor, UserSessionSnapshot *snapshot)
{
    // All four columns are read before the id is checked. Returning earlier would leave the cursor
    // in the middle of the row, and the caller would take another column for the rowid.
    const QString userSessionIdHex = cursor.readNextString();
    const qint64 userId = cursor.readNextInt64();
    const QByteArray properties = cursor.readNextByteArray();
    const qint64 lastAccessedByClientUtcMillis = cursor.readNextInt64();
    QByteArray userSessionId;
    if (!isHexText(userSessionIdHex) || !ByteArrayUtil::fromHex(userSessionIdHex.toLatin1(), &userSessionId)) {
        qCritical() << "Cannot parse userSessionIdHex: length" << userSessionIdHex.size()
                    << "- the session snapshot is deleted";
        return false;
    }
    *snapshot = UserSessionSnapshot(userSessionId, userId, UserSessionSnapshotProperties::fromByteArray(properties),
                                    lastAccessedByClientUtcMillis);
    return true;
}

} // namespace storage_impl
