#pragma once

#include <QString>
#include <QtGlobal>

// Numbers as the texts shown in logs, statistics and debug output. Stateless; safe on any thread.

class PercentFormatter
{
public:
    // part as a percentage of whole with two decimals: "33.33%"; "00.00%" for a whole of 0.
    static QString format(double part, double whole);
};

class DateTimeFormatter
{
public:
    // The UTC time printed with a Qt date-time pattern in the C locale (English month names).
    static QString format(qint64 utcMillis, const QString &format);
};

class DurationFormatter
{
public:
    // "1d:1h:1m:1s:1z", leading zero units left out; the empty text for 0.
    static QString format(qint64 millis);
};

class DataSizeFormatter
{
public:
    // A byte count in units of 1024 with at most three significant digits: "999B", "0.97KB", "10.0KB", "100KB".
    static QString format(qint64 dataSize);
};
