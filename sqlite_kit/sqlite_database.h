#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

// One connection to one SQLite database file. Every failure throws a DataLayerException.
class SQLiteDatabase
{
public:
    // How long a statement waits for a lock that another connection or process holds before it fails.
    static constexpr int kDefaultBusyTimeoutMs = 10000;

    // Opens the file, creating it (readable by its owner only) when it is missing.
    explicit SQLiteDatabase(const QString &databaseFilePath, int busyTimeoutMs = kDefaultBusyTimeoutMs);
    ~SQLiteDatabase();

    SQLiteDatabase(const SQLiteDatabase &) = delete;
    SQLiteDatabase &operator=(const SQLiteDatabase &) = delete;

    const QString &databaseFilePath() const { return m_databaseFilePath; }

    // Runs one or more SQL statements (PRAGMAs, transaction control, schema statements).
    void exec(const QString &sql);

    // A new prepared statement for the first statement of the text; the caller owns it.
    sqlite3_stmt *prepareStmt(const QString &sql);

    // SQLite's quick check of the whole file (PRAGMA quick_check): the problems it finds, none for a sound file.
    // A damage that stops the check is its last finding; a file SQLite cannot read as a database at all throws.
    // It reads every page, so its cost grows with the file.
    QStringList quickCheck();

private:
    QString m_databaseFilePath;
    sqlite3 *m_sqliteConnection = nullptr;
};
