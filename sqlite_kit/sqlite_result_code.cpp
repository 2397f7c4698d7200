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
