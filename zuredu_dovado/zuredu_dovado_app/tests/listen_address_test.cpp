/*
 * Feeds a table of hosts, each with port 7777, through ListenAddress::resolve and checks that it
 * gives either the expected host with the port unchanged or a null result with a reason.
 */
#include "listen_address.h"

#include <gtest/gtest.h>

TEST(ListenAddress, AddressesStayNamesAreResolvedAndMistypedAddressesAreRefused)
{
    struct Case {
        QString host;
        QString resolved; // empty: refused
        QString error;    // the start of the reason
    };
    const QList<Case> cases = {
        {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), QString()},
        {QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"), QString()},
        {QStringLiteral("[::1]"), QStringLiteral("::1"), QString()},
        {QStringLiteral("::"), QStringLiteral("::"), QString()},
        // IPv4 first, as most clients of the name reach it.
        {QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), QString()},
        {QStringLiteral("999.1.1.1"), QString(),
         QStringLiteral("Invalid '--listen' option: \"999.1.1.1\" is not a valid IP address.")},
        {QStringLiteral("10.0.0.1.5"), QString(),
         QStringLiteral("Invalid '--listen' option: \"10.0.0.1.5\" is not a valid IP address.")},
        {QStringLiteral("[::1"), QString(), QStringLiteral("Invalid '--listen' option: \"[::1\" is not a valid IP")},
        {QStringLiteral("no-such-host.invalid"), QString(),
         QStringLiteral("Invalid '--listen' option: the host name \"no-such-host.invalid\" cannot be resolved (")},
    };
    for (const Case &c : cases) {
        // Names the host in a failure message, since all cases share the same checks.
        SCOPED_TRACE(c.host.toStdString());
        QString error;
        const HostPort result = ListenAddress::resolve(HostPort(c.host, 7777), &error);
        if (c.resolved.isEmpty()) {
            EXPECT_TRUE(result.isNull());
            // Only the start is compared: the reason for "no-such-host.invalid" is expected up to
            // its opening bracket, and what follows is left open.
            EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        } else {
            // For "[::1]" the host comes back as "::1", without its brackets.
            EXPECT_EQ(result.host(), c.resolved);
            EXPECT_EQ(result.port(), 7777);
            EXPECT_TRUE(error.isEmpty());
        }
    }
}
