/*
 * Keeps which user belongs to which room, with properties for the pair, in USER_TO_ROOM_RELATION.
 * The constructor creates the table and its indexes, which the other methods rely on. Most reads
 * bind their ids to a statement from the context and let readAll or fromRow turn the rows into
 * relations; the query for several rooms builds its own SQL, and the room mate query collects bare
 * user ids.
 */
#include "user_to_room_relation_dao_impl.h"

#include "dao_context.h"
#include "dao_util.h"
#include "sqlite_statement_cursor.h"
#include "storage_schema.h"
#include "text_formatters.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>

namespace storage_impl {

namespace {
const char kInsertOrReplace[] =
    "INSERT OR REPLACE INTO USER_TO_ROOM_RELATION (USER_ID, ROOM_ID, PROPERTIES) VALUES (?, ?, ?)";
const char kDelete[] = "DELETE FROM USER_TO_ROOM_RELATION WHERE USER_ID = ? AND ROOM_ID = ?";
const char kSelectByUserId[] = "SELECT * FROM USER_TO_ROOM_RELATION WHERE USER_ID = ? ORDER BY ROOM_ID ASC";
const char kSelectByRoomId[] = "SELECT * FROM USER_TO_ROOM_RELATION WHERE ROOM_ID = ? ORDER BY USER_ID ASC";
const char kSelectCount[] = "SELECT COUNT (*) FROM USER_TO_ROOM_RELATION";
const char kSelectAll[] = "SELECT * FROM USER_TO_ROOM_RELATION ORDER BY USER_ID ASC, ROOM_ID ASC";
const char kSelectOne[] = "SELECT * FROM USER_TO_ROOM_RELATION WHERE USER_ID = ? AND ROOM_ID = ?";
// The table is joined with itself: t2 picks the user's rooms and t1 everyone in them, the user
// included. With user 1 in rooms 10 and 11, user 2 in both and user 3 in 11, asking for user 1
// gives 1, 2, 3; DISTINCT keeps user 2 from appearing twice.
const char kSelectRoomMates[] =
    "SELECT DISTINCT t1.USER_ID AS uid FROM USER_TO_ROOM_RELATION AS t1 INNER JOIN USER_TO_ROOM_RELATION AS t2 "
    "ON t1.ROOM_ID = t2.ROOM_ID WHERE t2.USER_ID = ? ORDER BY uid ASC";

constexpr qsizetype kProgressStep = 50000;
} // namespace

UserToRoomRelationDaoImpl::UserToRoomRelationDaoImpl(DaoContext *context)
    : m_context(context)
{
    // The table has to exist before indexes can be made on it.
    m_context->exec(StorageSchema::kCreateUserToRoomRelationTable);
    m_context->createIndexes(QStringLiteral("USER_TO_ROOM_RELATION"),
                             {QStringLiteral("USER_ID"), QStringLiteral("ROOM_ID")});
}

void UserToRoomRelationDaoImpl::insertOrReplaceUserToRoomRelation(const UserToRoomRelation &relation)
{
    SQLiteStatementCursor cursor(m_context->statement(kInsertOrReplace));
    cursor.bindNextInt64(relation.userId());
    cursor.bindNextInt64(relation.roomId());
    cursor.bindNextByteArray(relation.properties().toByteArray());
    cursor.exec();
}

void UserToRoomRelationDaoImpl::deleteUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    SQLiteStatementCursor cursor(m_context->statement(kDelete));
    cursor.bindNextInt64(userId);
    cursor.bindNextInt64(roomId);
    cursor.exec();
}

UserToRoomRelationSet UserToRoomRelationDaoImpl::selectUserToRoomRelationsByUserId(qint64 userId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectByUserId));
    cursor.bindNextInt64(userId);
    return readAll(cursor);
}

UserToRoomRelationSet UserToRoomRelationDaoImpl::selectUserToRoomRelationsByRoomId(qint64 roomId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectByRoomId));
    cursor.bindNextInt64(roomId);
    return readAll(cursor);
}

UserToRoomRelationSet UserToRoomRelationDaoImpl::selectUserToRoomRelationsByRoomIds(const QList<qint64> &roomIds)
{
    // The number of ids differs from call to call, so the text is put together each time and the
    // cursor is opened on the database itself instead of on one of the context's fixed statements.
    SQLiteStatementCursor cursor(QStringLiteral("SELECT * FROM USER_TO_ROOM_RELATION WHERE ROOM_ID IN (")
                                     + DaoUtil::joinIds(roomIds)
                                     + QStringLiteral(") ORDER BY USER_ID ASC, ROOM_ID ASC"),
                                 m_context->database());
    return readAll(cursor);
}

UserToRoomRelationSet UserToRoomRelationDaoImpl::selectAllUserToRoomRelations()
{
    qint64 count = 0;
    {
        SQLiteStatementCursor cursor(m_context->statement(kSelectCount));
        if (cursor.nextRow())
            count = cursor.readNextInt64();
    }
    qDebug() << "Reading" << count << "user-to-room relations...";
    QElapsedTimer stopwatch;
    stopwatch.start();
    QList<UserToRoomRelation> relations;
    // The count taken above serves to reserve the list in one go and to work out the progress
    // below.
    relations.reserve(qsizetype(count));
    SQLiteStatementCursor cursor(m_context->statement(kSelectAll));
    while (cursor.nextRow()) {
        relations.append(fromRow(cursor));
        const qsizetype size = relations.size();
        // Logs at each full step and at the last row: 120000 relations give lines at 50000, 100000
        // and 120000. An empty table does not enter the loop, so there is no division by a count
        // of zero.
        if (size % kProgressStep == 0 || size == count)
            qDebug().noquote() << size << "-" << PercentFormatter::format(double(size), double(count));
    }
    qDebug() << "Done. Read" << relations.size() << "user-to-room relations in" << stopwatch.elapsed() << "millis.";
    return UserToRoomRelationSet(relations);
}

UserToRoomRelation UserToRoomRelationDaoImpl::selectUserToRoomRelationByUserIdAndRoomId(qint64 userId,
                                                                                        qint64 roomId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectOne));
    cursor.bindNextInt64(userId);
    cursor.bindNextInt64(roomId);
    // A pair without a row gives a default-constructed relation, not an error.
    return cursor.nextRow() ? fromRow(cursor) : UserToRoomRelation();
}

FlatSet<qint64> UserToRoomRelationDaoImpl::selectRoomMateUserIdsByUserId(qint64 userId)
{
    QList<qint64> userIds;
    {
        SQLiteStatementCursor cursor(m_context->statement(kSelectRoomMates));
        cursor.bindNextInt64(userId);
        while (cursor.nextRow())
            userIds.append(cursor.readNextInt64());
    }
    // A user in no room gets no rows from the join, not even their own id. Adding it here means
    // that the result holds the user in either case and is not empty.
    if (userIds.isEmpty())
        userIds.append(userId);
    return FlatSet<qint64>(userIds);
}

UserToRoomRelation UserToRoomRelationDaoImpl::fromRow(SQLiteStatementCursor &cursor)
{
    // The reads follow the column order of the table. Both ids go into locals first, since C++
    // does not fix the order in which the arguments of a call are evaluated.
    const qint64 userId = cursor.readNextInt64();
    const qint64 roomId = cursor.readNextInt64();
    return UserToRoomRelation(userId, roomId, UserToRoomRelationProperties::fromByteArray(cursor.readNextByteArray()));
}

// Expects a cursor whose values are already bound and that has not been stepped yet; a row
// consumed before the call would be missing from the set.
UserToRoomRelationSet UserToRoomRelationDaoImpl::readAll(SQLiteStatementCursor &cursor)
{
    QList<UserToRoomRelation> relations;
    while (cursor.nextRow())
        relations.append(fromRow(cursor));
    return UserToRoomRelationSet(relations);
}

} // namespace storage_impl
