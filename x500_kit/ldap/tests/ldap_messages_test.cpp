/*
 * Checks the translation between message objects and BER bytes, without a connection. Requests are
 * encoded and compared with bytes written out by hand; responses are decoded from such bytes.
 * Between the two stands the cutting of a byte stream into packets, where takeFromBuffer removes
 * what it has consumed and leaves an unfinished message for the next call. A packet's contents,
 * without the outer tag and length, are what createFromByteArray reads.
 */
#include "hex_bytes.h"
#include "impl/ldap_message.h"

#include "log_capture.h"

#include <gtest/gtest.h>

using namespace ldap_impl;

namespace {

// Wraps the message in its outer SEQUENCE, so the expected bytes below begin with 30 and the total
// length.
QByteArray wire(const LDAPMessage &message)
{
    return LDAPPacket::fromMessage(message).toByteArray();
}

LdapSearchParameters parameters(const QSharedPointer<LdapSearchFilter> &filter, const QStringList &attributes)
{
    return LdapSearchParameters(QStringLiteral("dc=x"), LdapSearchScope::WholeSubtree, LdapDerefAliases::DerefAlways,
                                0, 30, false, filter, attributes);
}

TEST(LdapMessages, RequestsOnTheWire)
{
    const QSharedPointer<LdapSearchFilter> present(new LdapSearchPresentFilter(QStringLiteral("uid")));
    const QSharedPointer<LdapSearchFilter> equality(
        new LdapSearchEqualityMatchFilter(QStringLiteral("uid"), QByteArray("u1")));
    // In the delete case, 02 01 05 is the id and 4A 04 the request with its four-byte name: 3 + 6
    // = 9, the outer length. Id 300 needs two octets, 01 2C. The filter's type shows in its tag: 7
    // gives 87, and 3 gives A3 because it holds two strings. An empty attribute list is still
    // sent, as 30 00, while an empty new superior is left out altogether.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *expected;
    } cases[] = {
        {"delete", wire(LDAPMessageDeleteRequest(5, QStringLiteral("cn=x"))), "30 09 02 01 05 4A 04 63 6E 3D 78"},
        {"unbind", wire(LDAPMessageUnbindRequest(3)), "30 05 02 01 03 42 00"},
        {"search", wire(LDAPMessageSearchRequest(2, parameters(present, {QStringLiteral("cn")}))),
         "30 25 02 01 02 63 20 04 04 64 63 3D 78 0A 01 02 0A 01 03 02 01 00 02 01 1E 01 01 00 87 03 75 69 64 30 04 04 "
         "02 63 6E"},
        {"search equality", wire(LDAPMessageSearchRequest(2, parameters(equality, {}))),
         "30 27 02 01 02 63 22 04 04 64 63 3D 78 0A 01 02 0A 01 03 02 01 00 02 01 1E 01 01 00 "
         "A3 09 04 03 75 69 64 04 02 75 31 30 00"},
        {"compare", wire(LDAPMessageCompareRequest(4, QStringLiteral("cn=x"), QStringLiteral("uid"), "a")),
         "30 15 02 01 04 6E 10 04 04 63 6E 3D 78 30 08 04 03 75 69 64 04 01 61"},
        {"bind, id 300", wire(LDAPMessageBindRequest(300, QStringLiteral("cn=x"), QStringLiteral("pw"))),
         "30 13 02 02 01 2C 60 0D 02 01 03 04 04 63 6E 3D 78 80 02 70 77"},
        {"modify dn", wire(LDAPMessageModifyDNRequest(1, QStringLiteral("cn=x"), QStringLiteral("cn=y"), true, {})),
         "30 14 02 01 01 6C 0F 04 04 63 6E 3D 78 04 04 63 6E 3D 79 01 01 FF"},
        {"modify dn, superior", wire(LDAPMessageModifyDNRequest(1, "cn=x", "cn=y", false, "o=z")),
         "30 19 02 01 01 6C 14 04 04 63 6E 3D 78 04 04 63 6E 3D 79 01 01 00 80 03 6F 3D 7A"},
        {"add", wire(LDAPMessageAddRequest(6, "cn=x", {LdapAttribute("cn", {"x", "y"})})),
         "30 1B 02 01 06 68 16 04 04 63 6E 3D 78 30 0E 30 0C 04 02 63 6E 31 06 04 01 78 04 01 79"},
        {"modify", wire(LDAPMessageModifyRequest(7, "cn=x", {LdapModifyOption(2, LdapAttribute("sn", {"q"}))})),
         "30 1D 02 01 07 66 18 04 04 63 6E 3D 78 30 10 30 0E 0A 01 02 30 09 04 02 73 6E 31 03 04 01 71"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are compared as hex text, so a failure prints readable bytes.
        EXPECT_EQ(c.bytes.toHex(' ').toUpper().toStdString(), hex(c.expected).toHex(' ').toUpper().toStdString());
    }
}

TEST(LdapMessages, SearchPagesCarryThePagedResultsControl)
{
    LDAPPagedResults paging;
    paging.pageSize = 500;
    paging.cookie = "ck";
    const QSharedPointer<LdapSearchFilter> present(new LdapSearchPresentFilter(QStringLiteral("uid")));
    const QByteArray bytes = wire(LDAPMessageSearchRequest(2, parameters(present, {}), paging));
    // The search as without paging, then [0] { SEQUENCE { oid, OCTET STRING { SEQUENCE { 500, "ck" } } } }.
    EXPECT_TRUE(bytes.endsWith(hex("A0 26 30 24 04 16") + QByteArray("1.2.840.113556.1.4.319")
                               + hex("04 0A 30 08 02 02 01 F4 04 02 63 6B")))
        << bytes.toHex(' ').toStdString();
}

TEST(LdapMessages, TakesWholeMessagesOutOfTheStream)
{
    const QByteArray bind = hex("30 0C 02 01 01 61 07 0A 01 00 04 00 04 00");
    const QByteArray unbind = hex("30 05 02 01 03 42 00");

    // The stream holds one whole message and three of the seven bytes of the next.
    QByteArray buffer = bind + unbind.left(3);
    LDAPPacket packet = LDAPPacket::takeFromBuffer(buffer);
    ASSERT_FALSE(packet.isNull()); // the next message's beginning does not hold the first back
    EXPECT_EQ(packet.contents(), bind.mid(2));
    // The incomplete message gives a null packet but stays in the buffer, otherwise the four bytes
    // added next could not complete it.
    EXPECT_TRUE(LDAPPacket::takeFromBuffer(buffer).isNull());
    buffer += unbind.mid(3);
    EXPECT_EQ(LDAPPacket::takeFromBuffer(buffer).contents(), unbind.mid(2));
    EXPECT_TRUE(buffer.isEmpty());

    // Bytes before the SEQUENCE tag 30 are skipped.
    buffer = hex("01 02 03") + bind;
    EXPECT_EQ(LDAPPacket::takeFromBuffer(buffer).contents(), bind.mid(2));

    // Bytes without any message start are kept up to 1024; with one more the buffer is emptied, so
    // noise cannot pile up.
    QByteArray noise(1024, 'x');
    EXPECT_TRUE(LDAPPacket::takeFromBuffer(noise).isNull());
    EXPECT_EQ(noise.size(), 1024);
    noise.append('x');
    EXPECT_TRUE(LDAPPacket::takeFromBuffer(noise).isNull());
    EXPECT_TRUE(noise.isEmpty());

    // A length in three octets is read; an indefinite length is dropped with its identifier.
    const QByteArray contents(70000, '\x05');
    // 70000 is 01 11 70 in hex, and 83 announces these three length octets.
    buffer = hex("30 83 01 11 70") + contents;
    EXPECT_EQ(LDAPPacket::takeFromBuffer(buffer).contents().size(), 70000);
    LogCapture log;
    // Once 30 80 is dropped, the two zero bytes count as noise and are skipped up to the start of
    // the bind.
    buffer = hex("30 80 00 00") + bind;
    EXPECT_EQ(LDAPPacket::takeFromBuffer(buffer).contents(), bind.mid(2));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Unsupported Length octets number:")));

    // A bound on the contents is kept on the header alone: the buffer stays as it was when the header declares
    // more, and a message of the bound's own size is awaited and taken.
    struct Case {
        const char *name;
        QByteArray bytes;
        qsizetype maxContentsSize;
        bool isTooLarge;
        qsizetype taken; // contents' size; -1: none yet
    };
    // The first header declares 2,147,483,647 bytes against a bound of 1,048,576. The others sit
    // around 256: 01 01 is 257 and refused, 01 00 is 256 and allowed, with 255 bytes present still
    // waiting for the last.
    const Case cases[] = {
        {"declared above the bound", hex("30 84 7F FF FF FF 02 01"), 1 << 20, true, -1},
        {"one byte above", hex("30 82 01 01") + QByteArray(10, '\x05'), 256, true, -1},
        {"the bound's size, incomplete", hex("30 82 01 00") + QByteArray(255, '\x05'), 256, false, -1},
        {"the bound's size, complete", hex("30 82 01 00") + QByteArray(256, '\x05'), 256, false, 256},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray stream = c.bytes;
        // Starts as the opposite of the expected value, so the check fails unless the call sets
        // the flag in both directions.
        bool isTooLarge = !c.isTooLarge;
        const LDAPPacket taken = LDAPPacket::takeFromBuffer(stream, c.maxContentsSize, &isTooLarge);
        EXPECT_EQ(isTooLarge, c.isTooLarge);
        EXPECT_EQ(taken.isNull() ? -1 : taken.contents().size(), c.taken);
        if (taken.isNull())
            EXPECT_EQ(stream, c.bytes);
    }
}

TEST(LdapMessages, ReadsResponses)
{
    auto bind = LDAPMessage::createFromByteArray(hex("02 01 01 61 07 0A 01 00 04 00 04 00"));
    ASSERT_TRUE(bind);
    EXPECT_EQ(bind->type(), LDAPMessage::BindResponse);
    EXPECT_EQ(bind->messageId(), 1);
    // The cast is unchecked and relies on the type read from tag 61.
    EXPECT_EQ(static_cast<LDAPMessageResultResponse &>(*bind).result().code(), LdapResultCode::Success);

    {
        LogCapture log;
        // An unknown result code still yields a message object, but a null one with id -1, so it
        // cannot pass for the answer to a request.
        auto refused = LDAPMessage::createFromByteArray(hex("02 01 01 61 07 0A 01 09 04 00 04 00"));
        ASSERT_TRUE(refused);
        EXPECT_TRUE(refused->isNull());
        EXPECT_EQ(refused->messageId(), -1);
        EXPECT_EQ(log.criticals(), (QStringList{"Unexpected value: 9", "Wrong args."}));
    }

    // Controls after the operation are accepted; a SearchResultDone gives the paged results cookie.
    auto done = LDAPMessage::createFromByteArray(hex("02 02 01 2C 65 07 0A 01 00 04 00 04 00 A0 26")
                                                 + hex("30 24 04 16") + QByteArray("1.2.840.113556.1.4.319")
                                                 + hex("04 0A 30 08 02 02 01 F4 04 02 63 6B"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->messageId(), 300);
    EXPECT_EQ(static_cast<LDAPMessageSearchResultDone &>(*done).pagedResultsCookie(), QByteArray("ck"));

    // Both attributes have an empty value set, 31 00. They are kept with their names and no
    // values, not dropped or treated as an error.
    auto entry = LDAPMessage::createFromByteArray(
        hex("02 01 02 64 16 04 04 63 6E 3D 78 30 0E 30 05 04 01 61 31 00 30 05 04 01 62 31 00"));
    ASSERT_TRUE(entry);
    const LdapSearchResultEntry &e = static_cast<LDAPMessageSearchResultEntry &>(*entry).entry();
    EXPECT_EQ(e.objectName, QStringLiteral("cn=x"));
    ASSERT_EQ(e.attributes.size(), 2);
    EXPECT_EQ(e.attributes.at(1).type, QStringLiteral("b"));
    EXPECT_TRUE(e.attributes.at(1).values.isEmpty());

    // The lengths add up here, but the attribute list holds a bare string where an attribute's
    // SEQUENCE belongs. The result is a null message, not an entry lacking that attribute.
    auto broken = LDAPMessage::createFromByteArray(hex("02 01 02 64 0B 04 04 63 6E 3D 78 30 03 04 01 61"));
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->isNull());

    LogCapture log;
    // These three give no object at all, unlike the null messages above: an operation tag that is
    // not handled, an id with tag 04 instead of 02, and an operation that declares 7 bytes but has
    // 5.
    EXPECT_FALSE(LDAPMessage::createFromByteArray(hex("02 01 02 73 05 04 03 6C 3A 2F")));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Unhandled LDAPMessage: 73 05 04 03 6c 3a 2f")));
    EXPECT_FALSE(LDAPMessage::createFromByteArray(hex("04 01 01 61 07 0A 01 00 04 00 04 00")));
    EXPECT_FALSE(LDAPMessage::createFromByteArray(hex("02 01 01 61 07 0A 01 00 04 00")));
}

} // namespace
