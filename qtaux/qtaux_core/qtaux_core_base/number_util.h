#pragma once

#include <QString>
#include <QtGlobal>

// Number parsing with range limits (Qt's conversion rules: surrounding blanks, a leading "+", "0x" for base 16).
// The result is written only on success; nothing is logged.
class NumberUtil
{
public:
    static bool parseUInt8(const QString &text, quint8 *result, int base = 10);
    static bool parseUInt16(const QString &text, quint16 *result, int base = 10);
    static bool parseInt64(const QString &text, qint64 *result, int base = 10);
};
