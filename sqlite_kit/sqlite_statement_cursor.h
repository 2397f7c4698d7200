#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class SQLiteDatabase;
class SQLiteStatement;

// Walks a statement's parameters and result columns by position: bind every parameter in order, then
// for a query loop on nextRow() and read each row's columns in order; for a change, exec() once.
class SQLiteStatementCursor
{
public:
    // Prepares and owns a statement of its own.
    SQLiteStatementCursor(const QString &sql, SQLiteDatabase *database);
    // Uses a statement the caller keeps; the destructor rewinds it for the next user.
    explicit SQLiteStatementCursor(SQLiteStatement *statement);
    ~SQLiteStatementCursor();

    SQLiteStatementCursor(const SQLiteStatementCursor &) = delete;
    SQLiteStatementCursor &operator=(const SQLiteStatementCursor &) = delete;

    void bindNextByteArray(const QByteArray &value);
    void bindNextString(const QString &value);
    void bindNextInt(qint32 value);
    void bindNextInt64(qint64 value);
    void bindNextBool(bool value);

    QByteArray readNextByteArray();
    QString readNextString();
    qint32 readNextInt();
    qint64 readNextInt64();
    bool readNextBool();

    // Moves to the next row, whose columns are then read from the first one.
    bool nextRow();
    void exec();

private:
    SQLiteStatement *m_statement;
    int m_nextBindIndex = 1;
    int m_nextColumnIndex = 0;
    bool m_isBorrowed;
};
