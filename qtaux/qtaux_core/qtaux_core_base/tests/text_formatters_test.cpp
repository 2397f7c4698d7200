/*
 * Checks the formatters that turn ratios, durations, byte counts and times into short texts,
 * mostly through tables of input and expected text. The rows sit where the output changes form:
 * unit limits, zero, negative values and the ends of the qint64 range. The last tests fix times to
 * UTC and English month names and check the text of a time range built from such times.
 */
#include "text_formatters.h"
#include "time_range.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <limits>

TEST(PercentFormatter, Table)
{
    // A whole of 0 is not divided by: it gives the fixed text "00.00%", which differs from the
    // "0.00%" of a true zero. 1 of 20000 is 0.005 percent and rounds up to 0.01. For large values
    // the decimals can be lost: 123456.78 prints as 123457.00.
    struct Case {
        double part;
        double whole;
        const char *text;
    };
    const Case cases[] = {
        {1, 2, "50.00%"},       {1, 3, "33.33%"},      {2, 3, "66.67%"},       {0.105, 1, "10.50%"},
        {-1, 2, "-50.00%"},     {0, 5, "0.00%"},       {5, 0, "00.00%"},       {1, 1, "100.00%"},
        {-2, 3, "-66.67%"},     {1, 1000, "0.10%"},    {1, 20000, "0.01%"},    {1, 200000, "0.00%"},
        {123.456, 1, "12345.60%"}, {1234.5678, 1, "123457.00%"}, {200000, 1, "20000000.00%"}, {21474836, 1, "2147483600.00%"},
        {3e10, 1, "3000000000000.00%"}, {-3e10, 1, "-3000000000000.00%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PercentFormatter::format(c.part, c.whole), QString::fromLatin1(c.text));
    }
    // Values no 32-bit integer can hold must not crash: infinity and not-a-number print as such.
    EXPECT_EQ(PercentFormatter::format(1, 1e-320), QStringLiteral("inf%"));
    // 1e-320 is tiny but not zero, so the zero case does not apply and the quotient overflows to
    // infinity.
    EXPECT_EQ(PercentFormatter::format(-1, 1e-320), QStringLiteral("-inf%"));
    EXPECT_EQ(PercentFormatter::format(std::numeric_limits<double>::quiet_NaN(), 1), QStringLiteral("nan%"));
    EXPECT_EQ(PercentFormatter::format(1, std::numeric_limits<double>::quiet_NaN()), QStringLiteral("nan%"));
}

TEST(DurationFormatter, Table)
{
    // Output starts at the largest unit that is not zero and then keeps the smaller ones, zeros
    // included: 3 days and 5 ms give "3d:0h:0m:0s:5z". Zero gives an empty text, and a minus sign
    // stands once in front. The smallest qint64 has no positive counterpart in that type, so it
    // cannot simply be negated; its text ends in 808 where the largest ends in 807.
    struct Case {
        qint64 millis;
        const char *text;
    };
    const qint64 day = 86400000, hour = 3600000, minute = 60000, second = 1000;
    const Case cases[] = {
        {day + hour + minute + second + 1, "1d:1h:1m:1s:1z"},
        {61000, "1m:1s:0z"},
        {5, "5z"},
        {-1500, "-1s:500z"},
        {0, ""},
        {hour, "1h:0m:0s:0z"},
        {day, "1d:0h:0m:0s:0z"},
        {3 * day + 5, "3d:0h:0m:0s:5z"},
        {std::numeric_limits<qint64>::min(), "-106751991167d:7h:12m:55s:808z"},
        {std::numeric_limits<qint64>::max(), "106751991167d:7h:12m:55s:807z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DurationFormatter::format(c.millis), QString::fromLatin1(c.text));
    }
    (void)second;
    (void)minute;
}

TEST(DataSizeFormatter, Table)
{
    // Units are steps of 1024, but the next one is used from 1000 on, which keeps the number to
    // three digits. Digits are cut, not rounded: 1000 / 1024 is 0.976 and prints as 0.97, and the
    // largest qint64, one byte short of 8 EB, prints as 7.99.
    struct Case {
        qint64 size;
        const char *text;
    };
    const qint64 k = 1024;
    const Case cases[] = {
        {0, "0B"},
        {999, "999B"},
        {1000, "0.97KB"},
        {1023, "0.99KB"},
        {1024, "1.00KB"},
        {1536, "1.50KB"},
        {10240, "10.0KB"},
        {102400, "100KB"},
        {1023 * k, "0.99MB"},
        {k * k, "1.00MB"},
        {k * k + 1023, "1.00MB"},
        {1100 * k, "1.07MB"},
        {5 * k * k * k + 512 * k * k, "5.50GB"},
        {k * k * k * k * 12, "12.0TB"},
        {k * k * k * k * k, "1.00PB"},
        {k * k * k * k * k * k, "1.00EB"},
        {std::numeric_limits<qint64>::max(), "7.99EB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DataSizeFormatter::format(c.size), QString::fromLatin1(c.text));
    }
}

TEST(DataSizeFormatter, NegativeLogsOnceAndPrintsZero)
{
    LogCapture log;
    // A negative size is reported in the log and then shown as zero, so the caller still gets a
    // usable text.
    EXPECT_EQ(DataSizeFormatter::format(-1), QStringLiteral("0B"));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first().type, QtCriticalMsg);
    EXPECT_EQ(log.lines().first().text, QStringLiteral("Invalid dataSize: -1"));
}

TEST(DateTimeFormatter, UtcAndCLocale)
{
    // 2024-03-05 07:08:09.123 UTC
    const qint64 t = 1709622489123;
    // The expected texts hold in any time zone and system language, because the formatter uses UTC
    // and the C locale.
    EXPECT_EQ(DateTimeFormatter::format(t, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
              QStringLiteral("2024-03-05 07:08:09.123"));
    EXPECT_EQ(DateTimeFormatter::format(t, QStringLiteral("MMM d, yyyy")), QStringLiteral("Mar 5, 2024"));
    // Zero is a real time, the start of the epoch, and not an empty value.
    EXPECT_EQ(DateTimeFormatter::format(0, QStringLiteral("MMM d, yyyy HH:mm:ss")),
              QStringLiteral("Jan 1, 1970 00:00:00"));
}

TEST(TimeRange, DebugText)
{
    const TimeRange range(0, 1709622489123);
    // A start of 0 alone does not make a range null.
    EXPECT_FALSE(range.isNull());
    EXPECT_EQ(range.start(), 0);
    EXPECT_EQ(range.end(), 1709622489123);
    // The text stops at seconds, so the 123 ms of the end are not shown.
    EXPECT_EQ(range.toString(), QStringLiteral("Jan 1, 1970 00:00:00 - Mar 5, 2024 07:08:09"));
    EXPECT_TRUE(TimeRange().isNull());
    // A null range prints like one from 0 to 0, so isNull() has to be asked to tell that no range
    // was set.
    EXPECT_EQ(TimeRange().toString(), QStringLiteral("Jan 1, 1970 00:00:00 - Jan 1, 1970 00:00:00"));
}
