#pragma once

// Byte expectations written as hex text; blanks and other non-hex characters between the digits are skipped.
#include <QByteArray>

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}
