#pragma once

#include <QByteArray>

class RandomUtil
{
public:
    // count bytes from the operating system's cryptographic source: these become session, connection and
    // server ids, tokens and passwords. A count of zero or less gives an empty array.
    static QByteArray randomBytes(int count);

    // True with the given probability, clamped to [0, 1] (NaN counts as 0).
    static bool chance(double probability);
};
