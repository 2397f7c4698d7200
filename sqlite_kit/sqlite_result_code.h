#pragma once

#include <QString>
#include <QtGlobal>

// One SQLite result code, primary or extended.
class SQLiteResultCode
{
public:
    explicit SQLiteResultCode(qint32 code) : m_code(code) {}

    qint32 code() const { return m_code; }

    // false for SQLITE_OK, SQLITE_ROW and SQLITE_DONE; true for every other code.
    bool isError() const;

    // SQLite's generic text of the code; empty for the codes that are no error.
    QString errorText() const;

    // The file is no SQLite database, or one whose content is damaged (SQLITE_NOTADB, SQLITE_CORRUPT).
    bool isNotADatabase() const;
    // Of those, a database whose content is damaged (SQLITE_CORRUPT).
    bool isCorrupt() const;
    // The file could not be opened, or not for writing (SQLITE_CANTOPEN, SQLITE_READONLY, SQLITE_PERM): the
    // operating system's reason is the one to tell.
    bool isCannotOpenOrWrite() const;

private:
    qint32 m_code;
};
