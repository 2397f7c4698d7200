#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct sqlite3_stmt;
class SQLiteDatabase;

// One prepared statement, finalized by the destructor. Every failure throws a DataLayerException.
// Parameters are numbered from 1, result columns from 0.
class SQLiteStatement
{
public:
    SQLiteStatement(const QString &sql, SQLiteDatabase *database);
    ~SQLiteStatement();

    SQLiteStatement(const SQLiteStatement &) = delete;
    SQLiteStatement &operator=(const SQLiteStatement &) = delete;

    // Blobs and texts are copied by SQLite; an empty value binds an empty blob or text, never NULL.
    void bind(int index, const QByteArray &value);
    void bind(int index, const QString &value);
    void bind(int index, qint32 value);
    void bind(int index, qint64 value);
    void bind(int index, bool value);

    // Steps once and requires the statement to finish.
    void exec();
    // Steps once: true when a row is available, false when the statement is done.
    bool nextRow();
    // Rewinds the statement so that it can run again; the bindings are kept.
    void reset();

    // A NULL column reads as 0, false or empty.
    void columnInt(int index, qint32 *value) const;
    void columnInt64(int index, qint64 *value) const;
    void columnBool(int index, bool *value) const;
    void columnByteArray(int index, QByteArray *value) const;
    void columnString(int index, QString *value) const;

private:
    const SQLiteDatabase *m_database;
    sqlite3_stmt *m_stmt = nullptr;
};
