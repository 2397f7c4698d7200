/*
 * Stores pending attachment uploads and downloads in two tables of the same shape, each row
 * holding an attachment id, a file path and a state. The two classes mirror each other but share
 * no code or rows, so an attachment can have a task of both kinds at once. Each constructor
 * creates its table, which has to happen before the other methods run. Rows are read by position,
 * so the row readers depend on the column order of the tables.
 */
#include "attachment_task_dao_impls.h"

#include "dao_context.h"
#include "sqlite_statement_cursor.h"
#include "storage_schema.h"

namespace storage_impl {

namespace {
// OR REPLACE removes a row that conflicts on a unique key before inserting, so storing a task
// again overwrites its path and state as long as ATTACHMENT_ID is such a key.
const char kUploadInsertOrReplace[] =
    "INSERT OR REPLACE INTO ATTACHMENT_UPLOAD_TASK (ATTACHMENT_ID, FILE_PATH_NAME, STATE ) VALUES (?, ?, ?)";
const char kUploadDelete[] = "DELETE FROM ATTACHMENT_UPLOAD_TASK WHERE ATTACHMENT_ID = ?";
const char kUploadSelectById[] = "SELECT * FROM ATTACHMENT_UPLOAD_TASK WHERE ATTACHMENT_ID = ?";
// There is no ORDER BY, so callers cannot count on any order of the tasks.
const char kUploadSelectAll[] = "SELECT * FROM ATTACHMENT_UPLOAD_TASK";

// Takes the columns in the order id, path, state. The first two are read into locals because the
// order of reads inside the constructor call would be unspecified.
AttachmentUploadTask uploadTaskFromRow(SQLiteStatementCursor &cursor)
{
    const qint64 attachmentId = cursor.readNextInt64();
    const QString filePathName = cursor.readNextString();
    return AttachmentUploadTask(attachmentId, filePathName, AttachmentUploadTaskState::fromInt(cursor.readNextInt()));
}
} // namespace

AttachmentUploadTaskDaoImpl::AttachmentUploadTaskDaoImpl(DaoContext *context)
    : m_context(context)
{
    m_context->exec(StorageSchema::kCreateAttachmentUploadTaskTable);
}

void AttachmentUploadTaskDaoImpl::insertOrReplaceAttachmentUploadTask(const AttachmentUploadTask &task)
{
    SQLiteStatementCursor cursor(m_context->statement(kUploadInsertOrReplace));
    cursor.bindNextInt64(task.attachmentId());
    cursor.bindNextString(task.filePathName());
    cursor.bindNextInt(task.state().toInt());
    cursor.exec();
}

// Deleting an id that has no task changes no row.
void AttachmentUploadTaskDaoImpl::deleteAttachmentUploadTaskByAttachmentId(qint64 attachmentId)
{
    SQLiteStatementCursor cursor(m_context->statement(kUploadDelete));
    cursor.bindNextInt64(attachmentId);
    cursor.exec();
}

AttachmentUploadTask AttachmentUploadTaskDaoImpl::selectAttachmentUploadTaskByAttachmentId(qint64 attachmentId)
{
    SQLiteStatementCursor cursor(m_context->statement(kUploadSelectById));
    cursor.bindNextInt64(attachmentId);
    // A default-constructed task stands for "no task for this attachment".
    return cursor.nextRow() ? uploadTaskFromRow(cursor) : AttachmentUploadTask();
}

QList<AttachmentUploadTask> AttachmentUploadTaskDaoImpl::selectAllAttachmentUploadTasks()
{
    QList<AttachmentUploadTask> tasks;
    SQLiteStatementCursor cursor(m_context->statement(kUploadSelectAll));
    while (cursor.nextRow())
        tasks.append(uploadTaskFromRow(cursor));
    return tasks;
}

namespace {
// Both unnamed namespaces in this source are one and the same, so these constants need names
// different from the upload ones.
const char kDownloadInsertOrReplace[] =
    "INSERT OR REPLACE INTO ATTACHMENT_DOWNLOAD_TASK (ATTACHMENT_ID, FILE_PATH_NAME, STATE ) VALUES (?, ?, ?)";
const char kDownloadDelete[] = "DELETE FROM ATTACHMENT_DOWNLOAD_TASK WHERE ATTACHMENT_ID = ?";
const char kDownloadSelectById[] = "SELECT * FROM ATTACHMENT_DOWNLOAD_TASK WHERE ATTACHMENT_ID = ?";
const char kDownloadSelectAll[] = "SELECT * FROM ATTACHMENT_DOWNLOAD_TASK";

// Same column order as in uploadTaskFromRow, but the state goes through the download state type.
AttachmentDownloadTask downloadTaskFromRow(SQLiteStatementCursor &cursor)
{
    const qint64 attachmentId = cursor.readNextInt64();
    const QString filePathName = cursor.readNextString();
    return AttachmentDownloadTask(attachmentId, filePathName, AttachmentDownloadTaskState::fromInt(cursor.readNextInt()));
}
} // namespace

AttachmentDownloadTaskDaoImpl::AttachmentDownloadTaskDaoImpl(DaoContext *context)
    : m_context(context)
{
    m_context->exec(StorageSchema::kCreateAttachmentDownloadTaskTable);
}

// Binds in the order of the column list in kDownloadInsertOrReplace; the state is stored as the
// integer that downloadTaskFromRow turns back with fromInt.
void AttachmentDownloadTaskDaoImpl::insertOrReplaceAttachmentDownloadTask(const AttachmentDownloadTask &task)
{
    SQLiteStatementCursor cursor(m_context->statement(kDownloadInsertOrReplace));
    cursor.bindNextInt64(task.attachmentId());
    cursor.bindNextString(task.filePathName());
    cursor.bindNextInt(task.state().toInt());
    cursor.exec();
}

void AttachmentDownloadTaskDaoImpl::deleteAttachmentDownloadTaskByAttachmentId(qint64 attachmentId)
{
    SQLiteStatementCursor cursor(m_context->statement(kDownloadDelete));
    cursor.bindNextInt64(attachmentId);
    cursor.exec();
}

AttachmentDownloadTask AttachmentDownloadTaskDaoImpl::selectAttachmentDownloadTaskByAttachmentId(qint64 attachmentId)
{
    SQLiteStatementCursor cursor(m_context->statement(kDownloadSelectById));
    cursor.bindNextInt64(attachmentId);
    return cursor.nextRow() ? downloadTaskFromRow(cursor) : AttachmentDownloadTask();
}

// Reads the whole table into memory; an empty table gives an empty list.
QList<AttachmentDownloadTask> AttachmentDownloadTaskDaoImpl::selectAllAttachmentDownloadTasks()
{
    QList<AttachmentDownloadTask> tasks;
    SQLiteStatementCursor cursor(m_context->statement(kDownloadSelectAll));
    while (cursor.nextRow())
        tasks.append(downloadTaskFromRow(cursor));
    return tasks;
}

} // namespace storage_impl
