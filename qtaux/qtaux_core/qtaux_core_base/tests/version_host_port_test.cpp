/*
 * Checks how Version and HostPort are parsed from text, judged and printed. The parsing tests run
 * tables of input and expected parts, with SCOPED_TRACE naming the row that failed and a fresh
 * LogCapture per row. The two types differ on bad input: Version logs one critical message,
 * HostPort gives a null value silently.
 */
#include "host_port.h"
#include "log_capture.h"
#include "version.h"

#include <gtest/gtest.h>

namespace {

// For a text that does not parse, the four numbers are all expected to be 0.
struct VersionCase {
    const char *text;
    bool isNull;
    int numbers[4];
};

} // namespace

TEST(Version, FromStringTable)
{
    // Missing parts count as 0, and blanks around a part and a leading sign are accepted. One bad
    // part makes the whole version null, with no partial result: 2147483647 still fits a part,
    // while 2147483648 is one too many.
    const VersionCase cases[] = {
        {"7", false, {7, 0, 0, 0}},
        {"2.8", false, {2, 8, 0, 0}},
        {"1.2.3.4", false, {1, 2, 3, 4}},
        {" 1 . 2 .3 . 4 ", false, {1, 2, 3, 4}},
        {"1.-2", false, {1, -2, 0, 0}},
        {"+5.2147483647.-2147483648", false, {5, 2147483647, -2147483648, 0}},
        {"1.x", true, {0, 0, 0, 0}},
        {"1.2.3.4.5", true, {0, 0, 0, 0}},
        {"1..2", true, {0, 0, 0, 0}},
        {"", true, {0, 0, 0, 0}},
        {"1.99999999999", true, {0, 0, 0, 0}},
        {"1.2147483648", true, {0, 0, 0, 0}},
        {"0x10", true, {0, 0, 0, 0}},
        {"1.2.", true, {0, 0, 0, 0}},
        {"1,000.2", true, {0, 0, 0, 0}},
    };
    for (const VersionCase &c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        const Version v = Version::fromString(QString::fromUtf8(c.text));
        EXPECT_EQ(v.isNull(), c.isNull);
        EXPECT_EQ(v.majorVersion(), c.numbers[0]);
        EXPECT_EQ(v.minorVersion(), c.numbers[1]);
        EXPECT_EQ(v.patchVersion(), c.numbers[2]);
        EXPECT_EQ(v.buildVersion(), c.numbers[3]);
        // Stops the test on a wrong count, so first() below is not called on an empty list.
        ASSERT_EQ(log.lines().size(), c.isNull ? 1 : 0);
        if (c.isNull) {
            EXPECT_EQ(log.lines().first().type, QtCriticalMsg);
            EXPECT_EQ(log.lines().first().text,
                      QStringLiteral("Invalid version format: \"%1\"").arg(QString::fromUtf8(c.text)));
        }
    }
}

TEST(Version, Printing)
{
    const Version v(3, 10, 7, 123456);
    EXPECT_FALSE(v.isNull());
    EXPECT_EQ(v.toString(), QStringLiteral("3.10.7.123456"));
    EXPECT_EQ(v.toShortString(), QStringLiteral("3.10.7"));
    EXPECT_EQ(Version(2, 8, 1, 26070316).toString(), QStringLiteral("2.8.1.26070316"));
    EXPECT_EQ(Version::fromString(QStringLiteral("1.-2")).toString(), QStringLiteral("1.-2.0.0"));
    EXPECT_TRUE(Version().isNull());
    // A null version has no text of its own and prints four zeros, so the null state can't be read
    // back from the text.
    EXPECT_EQ(Version().toString(), QStringLiteral("0.0.0.0"));
}

TEST(HostPort, FromStringTable)
{
    struct Case {
        const char *text;
        bool isNull;
        const char *host;
        quint16 port;
        bool isValid;
    };
    // The last colon separates the port, so ::1:8080 gives the host ::1, and brackets around a
    // host are kept. A port must lie in 0 to 65535; a plus sign is accepted, but a minus is
    // refused even in -0. Port 0 parses, yet the result is not valid, which is why isNull and
    // isValid have separate columns.
    const Case cases[] = {
        {"alpha.example:80", false, "alpha.example", 80, true},
        {"  alpha : 8080  ", false, "alpha", 8080, true},
        {"::1:8080", false, "::1", 8080, true},
        {"[::1]:443", false, "[::1]", 443, true},
        {"host:+65535", false, "host", 65535, true},
        {"host:0", false, "host", 0, false},
        {"host", true, "", 0, false},
        {":80", true, "", 0, false},
        {"   :80", true, "", 0, false},
        {"host:", true, "", 0, false},
        {"host:65536", true, "", 0, false},
        {"host:-1", true, "", 0, false},
        {"host:-0", true, "", 0, false},
        {"host:8o", true, "", 0, false},
        {"host:0x50", true, "", 0, false},
        {"host:1,000", true, "", 0, false},
        {"host:8 0", true, "", 0, false},
        {"host:99999999999999999999999", true, "", 0, false},
        {"", true, "", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        const HostPort hp = HostPort::fromString(QString::fromUtf8(c.text));
        EXPECT_EQ(hp.isNull(), c.isNull);
        EXPECT_EQ(hp.host(), QString::fromUtf8(c.host));
        EXPECT_EQ(hp.port(), c.port);
        EXPECT_EQ(hp.isValid(), c.isValid);
        EXPECT_TRUE(log.lines().isEmpty());
    }
}

TEST(HostPort, ValidityAndTexts)
{
    EXPECT_TRUE(HostPort().isNull());
    EXPECT_FALSE(HostPort().isValid());
    EXPECT_EQ(HostPort().toAddressString(), QStringLiteral(":0"));
    EXPECT_EQ(HostPort().toString(), QStringLiteral("HostPort[Null]"));

    // The constructor takes the host as given, without trimming: the value is not null but still
    // invalid. Parsing a blank host gives a null value instead, as the table above shows.
    const HostPort blank(QStringLiteral(" "), 80);
    EXPECT_FALSE(blank.isNull());
    EXPECT_FALSE(blank.isValid());
    EXPECT_EQ(blank.host(), QStringLiteral(" "));
    EXPECT_FALSE(HostPort(QStringLiteral("h"), 0).isValid());

    const HostPort alpha(QStringLiteral("alpha"), 8080);
    EXPECT_TRUE(alpha.isValid());
    EXPECT_EQ(alpha.toAddressString(), QStringLiteral("alpha:8080"));
    EXPECT_EQ(alpha.toString(), QStringLiteral("HostPort[m_host=alpha, m_port=8080]"));
    // The address text can be parsed back into an equal value, which the debug text is not meant
    // for.
    EXPECT_EQ(HostPort::fromString(alpha.toAddressString()).toString(), alpha.toString());
}
