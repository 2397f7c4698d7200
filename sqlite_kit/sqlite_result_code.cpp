/*
 * Sorts a SQLite result code into kinds and gives its text by comparing numbers alone, without a
 * connection.
 */
#include "sqlite_result_code.h"

#include <sqlite3.h>

bool SQLiteResultCode::isError() const
{
    return m_code != SQLITE_OK && m_code != SQLITE_ROW && m_code != SQLITE_DONE;
}

QString SQLiteResultCode::errorText() const
{
    if (!isError())
        return QString();
    const char *text = sqlite3_errstr(m_code);
    return text != nullptr ? QString::fromUtf8(text) : QString();
}

bool SQLiteResultCode::isNotADatabase() const
{
    // The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xff gives 11, SQLITE_CORRUPT.
    const int primary = m_code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool SQLiteResultCode::isCorrupt() const
{
    return (m_code & 0xff) == SQLITE_CORRUPT;
}

bool SQLiteResultCode::isCannotOpenOrWrite() const
{
    const int primary = m_code & 0xff;
    return primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_PERM;
}
