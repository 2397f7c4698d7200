#include "win_error_util.h"

#include <climits>
#include <cstring>

QString WinErrorUtil::errorText(std::uint32_t code)
{
    QString text;
    // strerrordesc_np gives the plain description and null for a code the system does not know, unlike
    // strerror, which makes up an "Unknown error" text; it is also thread-safe (static strings).
    if (code <= static_cast<std::uint32_t>(INT_MAX)) {
        if (const char *description = strerrordesc_np(static_cast<int>(code)))
            text = QString::fromLocal8Bit(description).trimmed();
    }
    if (text.isEmpty())
        text = QStringLiteral("Win32 error code ") + QString::number(code);
    return text;
}
