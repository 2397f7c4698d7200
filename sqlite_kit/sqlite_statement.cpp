/*
 * Runs a prepared statement through the SQLite C API, turning failing result codes into
 * exceptions. The constructor has the database prepare the SQL; bind() then fills the parameters,
 * exec() or nextRow() steps the statement, and the column methods read from the row that the last
 * step reached. A statement that has been stepped must go through reset() before it is bound
 * again, or SQLite answers SQLITE_MISUSE. The database object is asked for its file path when a
 * failure is thrown, so it has to outlive the statement.
 */
#include "sqlite_statement.h"

#include "data_layer_exception.h"
#include "impl/sqlite_failure.h"
#include "sqlite_database.h"
#include "sqlite_result_code.h"

#include <QDebug>

#include <sqlite3.h>

SQLiteStatement::SQLiteStatement(const QString &sql, SQLiteDatabase *database)
    : m_database(database)
    , m_stmt(database->prepareStmt(sql))
{
}

SQLiteStatement::~SQLiteStatement()
{
    if (m_stmt == nullptr)
        return;
    // sqlite3_finalize repeats the error of the last failed step, so this may log a failure that
    // was already thrown; a destructor must not throw it again.
    const SQLiteResultCode result(sqlite3_finalize(m_stmt));
    if (result.isError())
        qCritical() << result.errorText();
}

void SQLiteStatement::bind(int index, const QByteArray &value)
{
    // A null array has no data pointer, and SQLite would bind NULL for it; an empty blob is meant.
    static const char kEmpty = 0;
    const char *data = value.isEmpty() ? &kEmpty : value.constData();
    const SQLiteResultCode result(sqlite3_bind_blob64(m_stmt, index, data, static_cast<sqlite3_uint64>(value.size()),
                                                      SQLITE_TRANSIENT));
    if (result.isError())
        throwSQLiteFailure(DataLayerException::at("SQLiteStatement::bind", __LINE__, result.errorText(), result.code()),
                           m_database->databaseFilePath());
}

void SQLiteStatement::bind(int index, const QString &value)
{
    // The length SQLite gets is in UTF-8 bytes, not characters: "ü" is one QChar but two bytes.
    // The buffer dies with this call, hence SQLITE_TRANSIENT, which makes SQLite take a copy.
    const QByteArray utf8 = value.toUtf8();
    static const char kEmpty = 0;
    const char *data = utf8.isEmpty() ? &kEmpty : utf8.constData();
    const SQLiteResultCode result(sqlite3_bind_text64(m_stmt, index, data, static_cast<sqlite3_uint64>(utf8.size()),
                                                      SQLITE_TRANSIENT, SQLITE_UTF8));
    if (result.isError())
        throwSQLiteFailure(DataLayerException::at("SQLiteStatement::bind", __LINE__, result.errorText(), result.code()),
                           m_database->databaseFilePath());
}

void SQLiteStatement::bind(int index, qint32 value)
{
    const SQLiteResultCode result(sqlite3_bind_int(m_stmt, index, value));
    if (result.isError())
        throwSQLiteFailure(DataLayerException::at("SQLiteStatement::bind", __LINE__, result.errorText(), result.code()),
                           m_database->databaseFilePath());
}

void SQLiteStatement::bind(int index, qint64 value)
{
    const SQLiteResultCode result(sqlite3_bind_int64(m_stmt, index, value));
    if (result.isError())
        throwSQLiteFailure(DataLayerException::at("SQLiteStatement::bind", __LINE__, result.errorText(), result.code()),
                           m_database->databaseFilePath());
}

void SQLiteStatement::bind(int index, bool value)
{
    const SQLiteResultCode result(sqlite3_bind_int(m_stmt, index, value ? 1 : 0));
    if (result.isError())
        throwSQLiteFailure(DataLayerException::at("SQLiteStatement::bind", __LINE__, result.errorText(), result.code()),
                           m_database->databaseFilePath());
}

void SQLiteStatement::exec()
{
    const SQLiteResultCode result(sqlite3_step(m_stmt));
    // SQLITE_ROW also lands here: it is no error code, so the exception then has an empty text and
    // the code 100.
    if (result.code() != SQLITE_DONE)
        throwSQLiteFailure(DataLayerException::at("SQLiteStatement::exec", __LINE__, result.errorText(), result.code()),
                           m_database->databaseFilePath());
}

bool SQLiteStatement::nextRow()
{
    const SQLiteResultCode result(sqlite3_step(m_stmt));
    if (result.code() == SQLITE_ROW)
        return true;
    // A further step after SQLITE_DONE would start the statement over, so callers stop at the
    // first false.
    if (result.code() == SQLITE_DONE)
        return false;
    throwSQLiteFailure(DataLayerException::at("SQLiteStatement::nextRow", __LINE__, result.errorText(), result.code()),
                           m_database->databaseFilePath());
}

void SQLiteStatement::reset()
{
    // The result is that of the step before, not of the rewind: after a failed step this throws
    // although the statement is rewound.
    const SQLiteResultCode result(sqlite3_reset(m_stmt));
    if (result.isError())
        throwSQLiteFailure(DataLayerException::at("SQLiteStatement::reset", __LINE__, result.errorText(), result.code()),
                           m_database->databaseFilePath());
}

// SQLite keeps the low 32 bits of a larger integer: 4294967297 reads as 1.
void SQLiteStatement::columnInt(int index, qint32 *value) const
{
    *value = sqlite3_column_int(m_stmt, index);
}

void SQLiteStatement::columnInt64(int index, qint64 *value) const
{
    *value = sqlite3_column_int64(m_stmt, index);
}

void SQLiteStatement::columnBool(int index, bool *value) const
{
    *value = sqlite3_column_int(m_stmt, index) != 0;
}

void SQLiteStatement::columnByteArray(int index, QByteArray *value) const
{
    // Cleared first, so that a NULL column does not leave the caller's old value.
    value->clear();
    // The count first: it converts the value to UTF-8 text where needed, and the pointer taken next
    // then refers to those same bytes. A blob comes back byte for byte.
    const int count = sqlite3_column_bytes(m_stmt, index);
    if (count <= 0)
        return;
    const unsigned char *data = sqlite3_column_text(m_stmt, index);
    if (data != nullptr)
        value->append(reinterpret_cast<const char *>(data), count);
}

void SQLiteStatement::columnString(int index, QString *value) const
{
    value->clear();
    const int count = sqlite3_column_bytes(m_stmt, index);
    if (count <= 0)
        return;
    // The explicit count keeps text that contains a zero character whole.
    const unsigned char *data = sqlite3_column_text(m_stmt, index);
    if (data != nullptr)
        *value = QString::fromUtf8(reinterpret_cast<const char *>(data), count);
}
