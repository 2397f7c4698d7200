#pragma once

#include <QByteArray>

class ByteArrayUtil
{
public:
    // Decodes two hexadecimal characters per byte. On odd length or a pair that is no number, logs and returns
    // false, leaving result untouched. An empty text decodes to an empty result.
    static bool fromHex(const QByteArray &hexEncoded, QByteArray *result);
};
