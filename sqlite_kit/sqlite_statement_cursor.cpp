/*
 * Keeps two running positions over a SQLiteStatement, one for parameters and one for result
 * columns, so that callers name no indexes. The bind position starts at 1 and is not set back, so
 * a second set of values takes a new cursor; the column position returns to 0 with each nextRow().
 * The statement is either owned and deleted by the destructor or borrowed and rewound there, which
 * makes it ready for new bindings.
 */
#include "sqlite_statement_cursor.h"

#include "data_layer_exception.h"
#include "sqlite_statement.h"

#include <QDebug>

SQLiteStatementCursor::SQLiteStatementCursor(const QString &sql, SQLiteDatabase *database)
    : m_statement(new SQLiteStatement(sql, database))
    , m_isBorrowed(false)
{
}

// The statement must outlive the cursor, and two live cursors on it would move each other's row.
SQLiteStatementCursor::SQLiteStatementCursor(SQLiteStatement *statement)
    : m_statement(statement)
    , m_isBorrowed(true)
{
}

SQLiteStatementCursor::~SQLiteStatementCursor()
{
    if (!m_isBorrowed) {
        delete m_statement;
        return;
    }
    // sqlite3_reset repeats the error of a step that failed; that error was thrown to the caller
    // already and must not escape from a destructor.
    try {
        m_statement->reset();
    } catch (const DataLayerException &e) {
        qDebug().noquote() << "Statement rewound after an error:" << e.toString();
    }
}

void SQLiteStatementCursor::bindNextByteArray(const QByteArray &value)
{
    m_statement->bind(m_nextBindIndex, value);
    // Moves on after the bind, so a bind that throws leaves the position where it was.
    ++m_nextBindIndex;
}

void SQLiteStatementCursor::bindNextString(const QString &value)
{
    m_statement->bind(m_nextBindIndex, value);
    ++m_nextBindIndex;
}

void SQLiteStatementCursor::bindNextInt(qint32 value)
{
    m_statement->bind(m_nextBindIndex, value);
    ++m_nextBindIndex;
}

void SQLiteStatementCursor::bindNextInt64(qint64 value)
{
    m_statement->bind(m_nextBindIndex, value);
    ++m_nextBindIndex;
}

void SQLiteStatementCursor::bindNextBool(bool value)
{
    m_statement->bind(m_nextBindIndex, value);
    ++m_nextBindIndex;
}

QByteArray SQLiteStatementCursor::readNextByteArray()
{
    QByteArray value;
    m_statement->columnByteArray(m_nextColumnIndex++, &value);
    return value;
}

QString SQLiteStatementCursor::readNextString()
{
    QString value;
    m_statement->columnString(m_nextColumnIndex++, &value);
    return value;
}

qint32 SQLiteStatementCursor::readNextInt()
{
    qint32 value = 0;
    m_statement->columnInt(m_nextColumnIndex++, &value);
    return value;
}

qint64 SQLiteStatementCursor::readNextInt64()
{
    qint64 value = 0;
    m_statement->columnInt64(m_nextColumnIndex++, &value);
    return value;
}

bool SQLiteStatementCursor::readNextBool()
{
    bool value = false;
    m_statement->columnBool(m_nextColumnIndex++, &value);
    return value;
}

bool SQLiteStatementCursor::nextRow()
{
    // Set before the step, so columns left unread in the previous row do not shift the next one.
    m_nextColumnIndex = 0;
    return m_statement->nextRow();
}

void SQLiteStatementCursor::exec()
{
    m_statement->exec();
}
