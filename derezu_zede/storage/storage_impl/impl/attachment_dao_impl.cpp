/*
 * Keeps attachments as rows of the ATTACHMENT table and answers lookups by attachment, message,
 * room and user. Fixed statements come from the DaoContext's cache, while those with a list of ids
 * are built per call and run directly on the database. Reads that return attachments, modification
 * times or the count leave out rows hidden by a pending clearing; the id lookups by user or by
 * messages, and the deletes, ignore clearings and reach hidden rows too. Values are bound and read
 * by position, so the SQL texts, bindAttachmentFields and fromRow have to keep one column order.
 */
#include "attachment_dao_impl.h"

#include "dao_context.h"
#include "dao_util.h"
#include "sqlite_statement_cursor.h"
#include "storage_schema.h"

namespace storage_impl {

namespace {
// The condition that an attachment's message is not hidden by a stored clearing of its room's history (as the
// text messages' own reads judge it).
#define TESMAR_ATTACHMENT_NOT_CLEARED                                                                                  \
    " NOT EXISTS (SELECT 1 FROM TEXT_MESSAGE WHERE TEXT_MESSAGE.TEXT_MESSAGE_ID = ATTACHMENT.TEXT_MESSAGE_ID AND "  \
    "NOT" TESMAR_KEY_NOT_CLEARED("ATTACHMENT.ROOM_ID") ") "
// A read with the condition, and the same read without it.
#define TESMAR_ATTACHMENT_CLEARABLE(head, tail) TESMAR_CLEARABLE_WITH(TESMAR_ATTACHMENT_NOT_CLEARED, head, tail)

// After ATTACHMENT_ID the columns stand in the same order as in the SET list of kUpdate, which
// lets bindAttachmentFields serve both.
const char kInsert[] =
    "INSERT INTO ATTACHMENT (ATTACHMENT_ID, TEXT_MESSAGE_ID, ROOM_ID, ATTACHMENT_STATE, FILE_NAME, FILE_SIZE, "
    "FILE_CHECKSUM, PROPERTIES, CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char kUpdate[] =
    "UPDATE ATTACHMENT SET TEXT_MESSAGE_ID = ?, ROOM_ID = ?, ATTACHMENT_STATE = ?, FILE_NAME = ?, FILE_SIZE = ?, "
    "FILE_CHECKSUM = ?, PROPERTIES = ?, CREATED_UTC_MILLIS = ?, LAST_MODIFIED_UTC_MILLIS = ? WHERE ATTACHMENT_ID = ?";
const char kDeleteById[] = "DELETE FROM ATTACHMENT WHERE ATTACHMENT_ID = ?";
const char kDeleteByRoomId[] = "DELETE FROM ATTACHMENT WHERE ROOM_ID = ?";
// Head, condition and tail are joined as text, so the plain form ends in "WHERE ATTACHMENT_ID = ?
// AND 1". The trailing AND in the head is needed for both forms to be valid SQL.
const ClearableQuery kSelectById = TESMAR_ATTACHMENT_CLEARABLE("SELECT * FROM ATTACHMENT WHERE ATTACHMENT_ID = ? AND", "");
const ClearableQuery kSelectByTextMessageId =
    TESMAR_ATTACHMENT_CLEARABLE("SELECT * FROM ATTACHMENT WHERE TEXT_MESSAGE_ID = ? AND", "ORDER BY ATTACHMENT_ID ASC");
// Both bounds are inclusive; the parameters are the room, the first id and the last id, in that
// order.
const ClearableQuery kSelectIdToLastModifiedInRange = TESMAR_ATTACHMENT_CLEARABLE(
    "SELECT ATTACHMENT_ID, LAST_MODIFIED_UTC_MILLIS FROM ATTACHMENT WHERE ROOM_ID = ? AND ? <= ATTACHMENT_ID AND "
    "ATTACHMENT_ID <= ? AND",
    "");
const ClearableQuery kSelectIdToLastModified =
    TESMAR_ATTACHMENT_CLEARABLE("SELECT ATTACHMENT_ID, LAST_MODIFIED_UTC_MILLIS FROM ATTACHMENT WHERE ROOM_ID = ? AND", "");
// The user is reached only through TEXT_MESSAGE, so an attachment whose message row is gone is not
// found.
const char kSelectIdsByUserId[] =
    "SELECT ATTACHMENT_ID FROM ATTACHMENT WHERE TEXT_MESSAGE_ID IN(SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE WHERE "
    "USER_ID = ?) ORDER BY ATTACHMENT_ID ASC";
const char kDeleteByTextMessageId[] = "DELETE FROM ATTACHMENT WHERE TEXT_MESSAGE_ID = ?";
const char kDeleteByUserId[] =
    "DELETE FROM ATTACHMENT WHERE TEXT_MESSAGE_ID IN(SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE WHERE USER_ID = ?)";
// With no condition of its own the head ends in WHERE, giving "WHERE 1" in the plain form.
const ClearableQuery kSelectCount = TESMAR_ATTACHMENT_CLEARABLE("SELECT COUNT (*) FROM ATTACHMENT WHERE", "");

// Binds the nine columns other than the id, starting at the position the cursor has reached:
// parameters 2 to 10 of kInsert, 1 to 9 of kUpdate. Reordering a line here means reordering both
// statements.
void bindAttachmentFields(SQLiteStatementCursor &cursor, const Attachment &attachment)
{
    cursor.bindNextInt64(attachment.textMessageId());
    cursor.bindNextInt64(attachment.roomId());
    cursor.bindNextInt(attachment.attachmentState().toInt());
    cursor.bindNextString(attachment.fileName());
    cursor.bindNextInt64(attachment.fileSize());
    cursor.bindNextByteArray(attachment.fileChecksum());
    cursor.bindNextByteArray(attachment.properties().toByteArray());
    cursor.bindNextInt64(attachment.createdUtcMillis());
    cursor.bindNextInt64(attachment.lastModifiedUtcMillis());
}

// The condition for a read built at run time (after a condition of its own), nothing while no clearing is pending.
QString notClearedCondition(DaoContext *context)
{
    // Both results end in a blank, so the caller can append ORDER BY straight after.
    return context->pendingClearings().isEmpty() ? QStringLiteral(" ")
                                                 : QStringLiteral(" AND" TESMAR_ATTACHMENT_NOT_CLEARED);
}
} // namespace

// The table comes before its indexes because SQLite rejects an index on a missing table. The two
// indexes serve the lookups and deletes by message and by room.
AttachmentDaoImpl::AttachmentDaoImpl(DaoContext *context)
    : m_context(context)
{
    m_context->exec(StorageSchema::kCreateAttachmentTable);
    m_context->createIndexes(QStringLiteral("ATTACHMENT"),
                             {QStringLiteral("TEXT_MESSAGE_ID"), QStringLiteral("ROOM_ID")});
}

qint64 AttachmentDaoImpl::nextAttachmentId()
{
    return m_context->nextId(EntityType::Attachment);
}

qint64 AttachmentDaoImpl::nextAttachmentId(const std::function<bool(qint64)> &isFree)
{
    return m_context->nextId(EntityType::Attachment, isFree);
}

void AttachmentDaoImpl::insertAttachment(const Attachment &attachment)
{
    SQLiteStatementCursor cursor(m_context->statement(kInsert));
    cursor.bindNextInt64(attachment.attachmentId());
    bindAttachmentFields(cursor, attachment);
    cursor.exec();
}

// The id is bound last, unlike in insertAttachment, since it belongs to the WHERE clause. The
// other columns are all overwritten, and an id without a row changes nothing.
void AttachmentDaoImpl::updateAttachment(const Attachment &attachment)
{
    SQLiteStatementCursor cursor(m_context->statement(kUpdate));
    bindAttachmentFields(cursor, attachment);
    cursor.bindNextInt64(attachment.attachmentId());
    cursor.exec();
}

void AttachmentDaoImpl::deleteAttachmentByAttachmentId(qint64 attachmentId)
{
    execWithId(kDeleteById, attachmentId);
}

void AttachmentDaoImpl::deleteAttachmentsByRoomId(qint64 roomId)
{
    execWithId(kDeleteByRoomId, roomId);
}

// The room is not known beforehand, so a pending clearing in any room selects the hiding form. A
// missing row and a hidden one look the same to the caller: both give a default-constructed
// Attachment.
Attachment AttachmentDaoImpl::selectAttachmentByAttachmentId(qint64 attachmentId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectById));
    cursor.bindNextInt64(attachmentId);
    return cursor.nextRow() ? fromRow(cursor) : Attachment();
}

AttachmentSet AttachmentDaoImpl::selectAttachmentsByTextMessageId(qint64 textMessageId)
{
    QList<Attachment> attachments;
    SQLiteStatementCursor cursor(m_context->statement(kSelectByTextMessageId));
    cursor.bindNextInt64(textMessageId);
    while (cursor.nextRow())
        attachments.append(fromRow(cursor));
    return AttachmentSet(attachments);
}

// The text varies with the ids, so it cannot come from the cache, which knows a statement by the
// address of a constant. For ids 3 and 7 with no clearing pending it ends in "WHERE ATTACHMENT_ID
// IN (3,7) ORDER BY ATTACHMENT_ID ASC". Ids without a row are left out of the result silently.
AttachmentSet AttachmentDaoImpl::selectAttachmentsByAttachmentIds(const QList<qint64> &attachmentIds)
{
    QList<Attachment> attachments;
    SQLiteStatementCursor cursor(QStringLiteral("SELECT * FROM ATTACHMENT WHERE ATTACHMENT_ID IN (")
                                     + DaoUtil::joinIds(attachmentIds) + QStringLiteral(")")
                                     + notClearedCondition(m_context) + QStringLiteral("ORDER BY ATTACHMENT_ID ASC"),
                                 m_context->database());
    while (cursor.nextRow())
        attachments.append(fromRow(cursor));
    return AttachmentSet(attachments);
}

EntityIdToLastModifiedMap AttachmentDaoImpl::selectAttachmentIdToLastModifiedByRoomIdAndRange(qint64 roomId,
                                                                                             const EntityIdRange &range)
{
    // Passing roomId keeps the cheaper plain form unless this very room has a pending clearing.
    SQLiteStatementCursor cursor(m_context->statement(kSelectIdToLastModifiedInRange, roomId));
    cursor.bindNextInt64(roomId);
    cursor.bindNextInt64(range.firstEntityId());
    cursor.bindNextInt64(range.lastEntityId());
    return readIdToLastModified(cursor);
}

EntityIdToLastModifiedMap AttachmentDaoImpl::selectAttachmentIdToLastModifiedByRoomId(qint64 roomId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectIdToLastModified, roomId));
    cursor.bindNextInt64(roomId);
    return readIdToLastModified(cursor);
}

FlatSet<qint64> AttachmentDaoImpl::selectAttachmentIdsByUserId(qint64 userId)
{
    QList<qint64> attachmentIds;
    SQLiteStatementCursor cursor(m_context->statement(kSelectIdsByUserId));
    cursor.bindNextInt64(userId);
    while (cursor.nextRow())
        attachmentIds.append(cursor.readNextInt64());
    return FlatSet<qint64>(attachmentIds);
}

void AttachmentDaoImpl::deleteAttachmentsByTextMessageId(qint64 textMessageId)
{
    execWithId(kDeleteByTextMessageId, textMessageId);
}

// Has to run while the user's TEXT_MESSAGE rows still exist, as the subquery finds the attachments
// through them.
void AttachmentDaoImpl::deleteAttachmentsByUserId(qint64 userId)
{
    execWithId(kDeleteByUserId, userId);
}

FlatSet<qint64> AttachmentDaoImpl::selectAllAttachmentIdsByTextMessageIds(const QList<qint64> &textMessageIds)
{
    QList<qint64> attachmentIds;
    // Without ids there is nothing to find, so no statement is prepared.
    if (textMessageIds.isEmpty())
        return FlatSet<qint64>();
    SQLiteStatementCursor cursor(QStringLiteral("SELECT ATTACHMENT_ID FROM ATTACHMENT WHERE TEXT_MESSAGE_ID IN (")
                                     + DaoUtil::joinIds(textMessageIds) + QLatin1Char(')'),
                                 m_context->database());
    while (cursor.nextRow())
        attachmentIds.append(cursor.readNextInt64());
    return FlatSet<qint64>(attachmentIds);
}

void AttachmentDaoImpl::deleteAttachmentsByTextMessageIds(const QList<qint64> &textMessageIds)
{
    if (textMessageIds.isEmpty())
        return;
    SQLiteStatementCursor cursor(QStringLiteral("DELETE FROM ATTACHMENT WHERE TEXT_MESSAGE_ID IN (")
                                     + DaoUtil::joinIds(textMessageIds) + QLatin1Char(')'),
                                 m_context->database());
    cursor.exec();
}

// Reads the room's map of ids to modification times, turns it into a page list and returns that
// list's checksum. Hidden attachments are missing from the map and so do not enter the checksum.
QByteArray AttachmentDaoImpl::selectAttachmentPagesChecksumByRoomId(qint64 roomId, int attachmentsPerPage)
{
    return selectAttachmentIdToLastModifiedByRoomId(roomId).toEntityPageList(attachmentsPerPage).checksum();
}

qint64 AttachmentDaoImpl::selectAttachmentCount()
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectCount));
    // COUNT yields one row even for an empty table; the fallback only covers a read that gives no
    // row at all.
    return cursor.nextRow() ? cursor.readNextInt64() : 0;
}

// Shared by the deletes that take a single id. The sql has to be a constant with exactly one
// parameter, because the cache goes by its address.
void AttachmentDaoImpl::execWithId(const char *sql, qint64 id)
{
    SQLiteStatementCursor cursor(m_context->statement(sql));
    cursor.bindNextInt64(id);
    cursor.exec();
}

// Reads the ten columns of a SELECT * row, so the order has to match the column order in the
// table's definition. Each value goes into its own local because C++ leaves the evaluation order
// of function arguments open, and reads placed inside the constructor call could swap columns.
Attachment AttachmentDaoImpl::fromRow(SQLiteStatementCursor &cursor)
{
    const qint64 attachmentId = cursor.readNextInt64();
    const qint64 textMessageId = cursor.readNextInt64();
    const qint64 roomId = cursor.readNextInt64();
    const AttachmentState state = AttachmentState::fromInt(cursor.readNextInt());
    const QString fileName = cursor.readNextString();
    const qint64 fileSize = cursor.readNextInt64();
    const QByteArray fileChecksum = cursor.readNextByteArray();
    const AttachmentProperties properties = AttachmentProperties::fromByteArray(cursor.readNextByteArray());
    const qint64 createdUtcMillis = cursor.readNextInt64();
    const qint64 lastModifiedUtcMillis = cursor.readNextInt64();
    return Attachment(attachmentId, textMessageId, roomId, state, fileName, fileSize, fileChecksum, properties,
                      createdUtcMillis, lastModifiedUtcMillis);
}

EntityIdToLastModifiedMap AttachmentDaoImpl::readIdToLastModified(SQLiteStatementCursor &cursor)
{
    EntityIdToLastModifiedMap map;
    while (cursor.nextRow()) {
        // The id is read in a statement of its own: with both reads as arguments of insert(),
        // their order would be unspecified.
        const qint64 id = cursor.readNextInt64();
        map.insert(id, cursor.readNextInt64());
    }
    return map;
}

} // namespace storage_impl
