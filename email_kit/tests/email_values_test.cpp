/*
 * Checks the value types and pure functions beneath the mail client: error texts, address and
 * attachment rules, reply parsing, content encoding and the EHLO name. No network or event loop is
 * involved; in-memory buffers take the place of the socket, and the line reader is driven by
 * calling its slot directly, so its signals have arrived when the call returns. Most rules are
 * tables of cases, with SCOPED_TRACE naming the failing row. Limits are probed on both sides, so
 * changing one means changing its neighbouring rows too.
 */
#include "impl/mail_content.h"
#include "smtp_client_error.h"
#include "impl/smtp_line_reader.h"
#include "impl/smtp_session_establisher.h"
#include "log_capture.h"

#include <QBuffer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

using namespace email_kit_impl;

// The numbers are spelled out instead of using the enumerators, so renumbering the enumeration
// fails here.
TEST(SmtpClientErrorTest, NamesTextsAndDebugText)
{
    const struct {
        int value;
        const char *name;
        const char *text;
    } cases[] = {
        {0, "NoError", ""},
        {1, "ConnectionError", "Connection to SMTP server failed"},
        {2, "AuthError", "Authentication to SMTP server failed"},
        {3, "SmtpServerError", "SMTP server internal error occurred"},
        {4, "InconsistentStateError", "Inconsistent state error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const SmtpClientError error = SmtpClientError::fromInt(c.value);
        EXPECT_EQ(error.name(), QLatin1String(c.name));
        EXPECT_EQ(error.errorText(), QLatin1String(c.text));
    }
    EXPECT_TRUE(SmtpClientError(SmtpClientError::NoError).errorText().isEmpty());
    EXPECT_EQ(SmtpClientError::fromInt(7).errorText(), QStringLiteral("Unhandled case: 7"));

    QString debugText;
    // The outer nospace() matters: with automatic spacing on, restoring the stream's state would
    // append a blank and the exact comparison would fail.
    QDebug(&debugText).nospace() << SmtpClientError(SmtpClientError::AuthError);
    EXPECT_EQ(debugText, QStringLiteral("SmtpClientError::AuthError"));

    // The optional gives the capture an explicit end: its messages are copied out and it is
    // destroyed before the first expectation, so a failure is reported with no capture in place.
    std::optional<LogCapture> log(std::in_place);
    const QString unknown = SmtpClientError::fromInt(9).name();
    const QStringList capturedLines = log->messages();
    log.reset();
    EXPECT_EQ(unknown, QStringLiteral("Unknown(9)"));
    // Stops the test here if nothing was captured, because first() must not be called on an empty
    // list.
    ASSERT_EQ(capturedLines.size(), 1);
    EXPECT_TRUE(capturedLines.first().startsWith(QStringLiteral("Unexpected SmtpClientError::m_value:")));
}

TEST(EmailValuesTest, AttachmentNeedsDataAndFileName)
{
    EXPECT_TRUE(EmailAttachment(QByteArray(), QStringLiteral("a.txt"), QStringLiteral("text/plain")).m_isNull);
    EXPECT_TRUE(EmailAttachment("x", QString(), QStringLiteral("text/plain")).m_isNull);
    // Only data and file name are required; a missing content type falls back to the generic
    // binary one.
    const EmailAttachment attachment("x", QStringLiteral("a.bin"), QString());
    EXPECT_FALSE(attachment.m_isNull);
    EXPECT_EQ(attachment.m_contentType, QStringLiteral("application/octet-stream"));
}

TEST(EmailValuesTest, MailboxValidation)
{
    // The last four rows probe the lengths. A local part of 64 characters passes and 65 fails. The
    // long domains give 2 + 63 + 1 + 63 + 1 + 63 + 1 + 60 = 254 characters in total, which passes,
    // while one more makes 255 and fails. The rows with line breaks matter because an SMTP command
    // ends at its line break, so such an address would add a second command. Quoted local parts
    // are accepted, but not with a space inside, and non-ASCII letters are refused.
    const struct {
        QString address;
        bool valid;
    } cases[] = {
        {"user@example.com", true},
        {"first.last+tag@sub.example.org", true},
        {"\"odd\\\"quote\"@example.com", true},
        {"user@[192.0.2.1]", true},
        {"user@[IPv6:2001:db8::1]", true},
        {"", false},
        {"user", false},
        {"@example.com", false},
        {"user@", false},
        {"user@example.com\r\nRCPT TO:<victim@example.com>", false},
        {"user@exa\nmple.com", false},
        {"us er@example.com", false},
        {"user>@example.com", false},
        {"<user@example.com>", false},
        {"user.@example.com", false},
        {"us..er@example.com", false},
        {"user@-example.com", false},
        {"user@exam_ple.com", false},
        {"\"with space\"@example.com", false},
        {QString::fromUtf8("jürgen@example.com"), false},
        {QString(64, 'a') + "@example.com", true},
        {QString(65, 'a') + "@example.com", false},
        {"a@" + QString(63, 'b') + "." + QString(63, 'c') + "." + QString(63, 'd') + "." + QString(60, 'e'), true},
        {"a@" + QString(63, 'b') + "." + QString(63, 'c') + "." + QString(63, 'd') + "." + QString(61, 'e'), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_EQ(EmailAddress::isValidMailbox(c.address), c.valid);
    }
}

TEST(SmtpLineReaderTest, ParsesReplyLines)
{
    // The keyword runs to the first space and the text is all that follows, so "250-AUTH LOGIN
    // PLAIN" gives "AUTH" and "LOGIN PLAIN". A hyphen after the code announces further lines; a
    // space, or nothing at all, marks the last one. An empty keyword is valid on a last line
    // ("220", "250 ") but not on a continuation ("250-"). Codes 150 and 600 are refused although
    // they are well-formed numbers.
    const struct {
        QByteArray line;
        bool valid;
        bool last;
        int code;
        QString keyword;
        QString text; // "<null>" for a null text
    } cases[] = {
        {"250-SIZE 512", true, false, 250, "SIZE", "512"},
        {"250-AUTH LOGIN PLAIN", true, false, 250, "AUTH", "LOGIN PLAIN"},
        {"250 OK", true, true, 250, "OK", "<null>"},
        {"334 VXNlcm5hbWU6", true, true, 334, "VXNlcm5hbWU6", "<null>"},
        {"220", true, true, 220, "", "<null>"},
        {"250 ", true, true, 250, "", "<null>"},
        {"250-", false, false, 0, "", ""},
        {"150 ready", false, false, 0, "", ""},
        {"600 x", false, false, 0, "", ""},
        {"abc", false, false, 0, "", ""},
        {"250x", false, false, 0, "", ""},
        {"25", false, false, 0, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const SmtpLine line = SmtpLineReader::parse(c.line);
        EXPECT_EQ(line.m_isValid, c.valid);
        // For refused lines the remaining columns are mere fillers and are not compared.
        if (!c.valid)
            continue;
        EXPECT_EQ(line.m_isLast, c.last);
        EXPECT_EQ(line.m_code, c.code);
        EXPECT_EQ(line.m_keyword, c.keyword);
        if (c.text == QLatin1String("<null>"))
            EXPECT_TRUE(line.m_text.isNull());
        else
            EXPECT_EQ(line.m_text, c.text);
    }
}

TEST(SmtpLineReaderTest, CutsTheStreamIntoLinesAndRefusesOverlongOnes)
{
    QBuffer device;
    // Holds a continuation, a last line, a line ended by LF alone and a tail without any line end.
    device.setData("250-first line\r\n250 OK\r\n220 no cr\n250 incompl");
    device.open(QIODevice::ReadOnly);
    SmtpLineReader reader(&device, nullptr);
    QList<SmtpLine> lines;
    // Without a receiver object the lambda runs directly inside the emitting call, so the list is
    // complete as soon as onDeviceReadyRead() returns.
    QObject::connect(&reader, &SmtpLineReader::ready, [&lines](const SmtpLine &line) { lines.append(line); });
    QSignalSpy errors(&reader, &SmtpLineReader::protocolError);
    reader.onDeviceReadyRead();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].m_keyword, QStringLiteral("first"));
    EXPECT_FALSE(lines[0].m_isLast);
    EXPECT_TRUE(lines[1].m_isLast);
    // A line ending in LF alone loses its last character.
    EXPECT_EQ(lines[2].m_text, QStringLiteral("c"));
    // The 11 bytes of "250 incompl" stay in the device until the rest of their line arrives.
    EXPECT_EQ(device.bytesAvailable(), 11);
    EXPECT_EQ(errors.size(), 0);

    // The first stream is a complete line four bytes over the limit; the second never ends its
    // line, and must be refused without waiting for an end that may never come.
    for (const QByteArray &stream :
         {"250 " + QByteArray(SmtpLineReader::MaxLineBytes, 'x') + "\r\n", "250 " + QByteArray(10000, 'x')}) {
        QBuffer longDevice;
        longDevice.setData(stream);
        longDevice.open(QIODevice::ReadOnly);
        SmtpLineReader longReader(&longDevice, nullptr);
        QSignalSpy longErrors(&longReader, &SmtpLineReader::protocolError);
        QSignalSpy longLines(&longReader, &SmtpLineReader::ready);
        longReader.onDeviceReadyRead();
        EXPECT_EQ(longErrors.size(), 1);
        EXPECT_EQ(longLines.size(), 0);
    }

    // The code and space take 4 bytes, so this line has exactly MaxLineBytes before its CR LF: the
    // line end does not count against the limit.
    QBuffer limitDevice;
    limitDevice.setData("250 " + QByteArray(SmtpLineReader::MaxLineBytes - 4, 'x') + "\r\n");
    limitDevice.open(QIODevice::ReadOnly);
    SmtpLineReader limitReader(&limitDevice, nullptr);
    QSignalSpy limitLines(&limitReader, &SmtpLineReader::ready);
    limitReader.onDeviceReadyRead();
    EXPECT_EQ(limitLines.size(), 1);
}

// A reply is bounded in lines and bytes, lines passed over included; the count starts again after each reply's last
// line, so any number of replies within the bounds is read.
TEST(SmtpLineReaderTest, BoundsTheLinesAndBytesOfOneReply)
{
    const auto lines = [](int count, const QByteArray &line) {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes += line;
        return bytes;
    };
    const QByteArray longLine = "250-" + QByteArray(1000, 'k') + "\r\n"; // 1,006 bytes
    // Integer division gives the number of whole long lines within the byte bound; one more line
    // crosses it.
    const qsizetype longLinesFitting = SmtpLineReader::MaxReplyBytes / longLine.size();
    // In the second row the MaxReplyLines continuation lines are still delivered and it is the
    // closing "250 OK" that is refused. The "junk" row delivers nothing, yet is refused, since
    // unparsable lines use up the bound as well. The last row delivers 50 * 101 = 5,050 lines
    // without an error because each "250 OK" restarts the count.
    const struct {
        const char *label;
        QByteArray stream;
        int readyLines;
        bool refused;
    } cases[] = {
        {"lines at the bound", lines(SmtpLineReader::MaxReplyLines - 1, "250-EXT\r\n") + "250 OK\r\n",
         SmtpLineReader::MaxReplyLines, false},
        {"one line beyond", lines(SmtpLineReader::MaxReplyLines, "250-EXT\r\n") + "250 OK\r\n",
         SmtpLineReader::MaxReplyLines, true},
        {"lines passed over count", lines(SmtpLineReader::MaxReplyLines, "junk\r\n") + "250 OK\r\n", 0, true},
        {"bytes beyond", lines(int(longLinesFitting) + 1, longLine) + "250 OK\r\n", int(longLinesFitting), true},
        {"many replies within the bounds", lines(50, lines(100, "250-EXT\r\n") + "250 OK\r\n"), 50 * 101, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QBuffer device;
        device.setData(c.stream);
        device.open(QIODevice::ReadOnly);
        SmtpLineReader reader(&device, nullptr);
        QSignalSpy ready(&reader, &SmtpLineReader::ready);
        QSignalSpy errors(&reader, &SmtpLineReader::protocolError);
        reader.onDeviceReadyRead();
        EXPECT_EQ(ready.size(), c.readyLines);
        // Exceeding a bound is reported once, not once for each further line.
        EXPECT_EQ(errors.size(), c.refused ? 1 : 0);
    }
}

TEST(MailContentTest, DateHeader)
{
    // An offset of 3600 seconds is written "+0100", and the day of the month has no leading zero.
    const QDateTime dateTime(QDate(2006, 1, 2), QTime(15, 4, 5), Qt::OffsetFromUTC, 3600);
    EXPECT_EQ(formatMailDate(dateTime), QStringLiteral("Mon, 2 Jan 2006 15:04:05 +0100"));
    // A negative offset with a half hour: -12600 seconds must become "-0330", with the sign
    // applied to hours and minutes together.
    const QDateTime west(QDate(2024, 11, 30), QTime(9, 0, 0), Qt::OffsetFromUTC, -(3 * 3600 + 30 * 60));
    EXPECT_EQ(formatMailDate(west), QStringLiteral("Sat, 30 Nov 2024 09:00:00 -0330"));
}

TEST(MailContentTest, EncodedWordsStayShortAndWhole)
{
    EXPECT_EQ(encodeMimeWords(QStringLiteral("Sender"), " "), QByteArray("=?UTF-8?B?U2VuZGVy?="));
    EXPECT_EQ(encodeMimeWords(QString(), " "), QByteArray("=?UTF-8?B?" "?="));
    // This is 14 + 120 + 2 = 136 bytes in UTF-8. A word of 75 characters has 63 left after its 12
    // of framing, hence 60 in whole Base64 groups or 45 bytes, so at least four words are needed.
    const QString text = QString::fromUtf8("Überprüfung ") + QString(40, QChar(0x4E2D)) + QString::fromUtf8("ß");
    const QList<QByteArray> words = encodeMimeWords(text, " ").split(' ');
    EXPECT_GT(words.size(), 1);
    QByteArray decoded;
    for (const QByteArray &word : words) {
        EXPECT_LE(word.size(), 75);
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?="));
        // The prefix "=?UTF-8?B?" has 10 characters and the suffix "?=" has 2. A character cut in
        // two would decode to a replacement character and not come back as the same bytes.
        const QByteArray chunk = QByteArray::fromBase64(word.mid(10, word.size() - 12));
        // Each word holds whole characters.
        EXPECT_EQ(QString::fromUtf8(chunk).toUtf8(), chunk);
        decoded += chunk;
    }
    EXPECT_EQ(QString::fromUtf8(decoded), text);
}

TEST(MailContentTest, TransferEncodingsKeepLinesShort)
{
    // Blanks at the end of a line, or of the whole data, are encoded because mail transport may
    // strip them; the blank before the line break becomes "=20" and the final tab "=09".
    EXPECT_EQ(encodeQuotedPrintable("a=b \r\nend\t"), QByteArray("a=3Db=20\r\nend=09"));
    const QByteArray qp = encodeQuotedPrintable(QByteArray(200, 'x') + "\xC3\xA4" + QByteArray(100, 'y'));
    for (const QByteArray &line : qp.split('\n'))
        EXPECT_LE(line.size(), 77); // 76 and the CR
    QByteArray joined = qp;
    // Soft line breaks carry no content, so removing them must give back the unbroken encoding.
    joined.replace("=\r\n", "");
    EXPECT_EQ(joined, QByteArray(200, 'x') + "=C3=A4" + QByteArray(100, 'y'));

    // 100 bytes become 136 Base64 characters, a full line of 76 and one of 60.
    const QByteArray base64 = encodeBase64Lines(QByteArray(100, 'z'));
    EXPECT_EQ(base64.indexOf("\r\n"), 76);
    EXPECT_TRUE(base64.endsWith("\r\n"));

    // A line holding a single dot ends the message in SMTP, so each line that begins with a dot
    // gets another one, which the receiver removes.
    EXPECT_EQ(dotStuff(".a\r\nb\r\n..c\r\n.\r\n"), QByteArray("..a\r\nb\r\n...c\r\n..\r\n"));
}

// A long display name is folded into encoded words, one a line, whatever its characters; a short printable one stays
// a quoted string. No header line passes the 998 bytes a strict mail server allows.
TEST(MailContentTest, LongDisplayNamesAreFolded)
{
    const QDateTime now = QDateTime::currentDateTime();
    const EmailMessage shortNames(EmailAddress("a@example.com", "A \"B\""), {EmailAddress("b@example.com", "bob")},
                                  QStringLiteral("S"), QStringLiteral("body"), EmailMessage::PlainText);
    const QByteArray shortContent = buildMailContent(shortNames, false, now, "b").m_bytes;
    EXPECT_TRUE(shortContent.startsWith("From: \"A \\\"B\\\"\" <a@example.com>\r\nTo: \"bob\" <b@example.com>\r\n"))
        << shortContent.left(100).toStdString();

    for (const QString &name : {QString(3000, QLatin1Char('a')), QStringLiteral("Tesmar account service ").repeated(40),
                                QString(1000, QChar(0x4E2D))}) {
        SCOPED_TRACE(name.size());
        const EmailMessage message(EmailAddress("a@example.com", name), {EmailAddress("b@example.com", name)},
                                   QStringLiteral("S"), QStringLiteral("body"), EmailMessage::PlainText);
        const QByteArray content = buildMailContent(message, false, now, "b").m_bytes;
        // The first empty line separates the header from the body.
        const QByteArray header = content.left(content.indexOf("\r\n\r\n"));
        for (const QByteArray &line : header.split('\n'))
            EXPECT_LE(line.size(), 998 + 1); // and the CR
        // Undoes the folding, so that each field is on one line again and its encoded words are
        // separated by single blanks.
        QByteArray unfolded = header;
        unfolded.replace("\r\n ", " ");
        // Counts the fields that were decoded; without it the loop would also pass if From and To
        // were missing.
        int decodedFields = 0;
        for (const QByteArray &line : unfolded.split('\n')) {
            if (!line.startsWith("From: ") && !line.startsWith("To: "))
                continue;
            const QByteArray value = line.mid(line.indexOf(' ') + 1);
            QByteArray decoded;
            // Cutting at the last " <" drops the address together with the CR that split('\n')
            // leaves at the end.
            for (const QByteArray &word : value.left(value.lastIndexOf(" <")).split(' ')) {
                EXPECT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.toStdString();
                decoded += QByteArray::fromBase64(word.mid(10, word.size() - 12));
            }
            EXPECT_EQ(QString::fromUtf8(decoded), name) << line.left(10).toStdString();
            ++decodedFields;
        }
        EXPECT_EQ(decodedFields, 2);
    }
}

TEST(MailContentTest, EightBitOnlyWhenAllowed)
{
    const EmailMessage message(EmailAddress("a@example.com", "A"), {EmailAddress("b@example.com", "B")},
                               QStringLiteral("S"), QString::fromUtf8("Grüße\nzeile"), EmailMessage::PlainText);
    const QDateTime now = QDateTime::currentDateTime();
    const MailContent eightBit = buildMailContent(message, true, now, "b");
    EXPECT_TRUE(eightBit.m_isEightBit);
    // The LF of the body has become CR LF. The literal is split after \x9F because a following "e"
    // would be read as another hexadecimal digit.
    EXPECT_TRUE(eightBit.m_bytes.contains("Content-Transfer-Encoding: 8bit\r\n\r\nGr\xC3\xBC\xC3\x9F" "e\r\nzeile\r\n"));
    const MailContent sevenBit = buildMailContent(message, false, now, "b");
    EXPECT_FALSE(sevenBit.m_isEightBit);
    EXPECT_TRUE(sevenBit.m_bytes.contains("Content-Transfer-Encoding: quoted-printable\r\n\r\nGr=C3=BC=C3=9Fe\r\n"));
    // The cast is needed where char is signed: a byte such as 0xC3 would be negative and pass the
    // comparison.
    for (char c : sevenBit.m_bytes)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    // The content already carries the end-of-data line.
    EXPECT_TRUE(sevenBit.m_bytes.endsWith("\r\n.\r\n"));
}

TEST(SmtpSessionTest, EhloNamesTheHostOrItsAddress)
{
    // A host name is used only if it is valid and has several labels; otherwise the address is
    // given in brackets. An IPv4 address mapped into IPv6 is written as plain IPv4. "[IPv6:::1]"
    // is correct: the tag's own colon is followed by "::1".
    const struct {
        QString hostName;
        QString address;
        QString expected;
    } cases[] = {
        {"mail.example.com", "127.0.0.1", "mail.example.com"},
        {"shorthost", "192.0.2.7", "[192.0.2.7]"},
        {"", "::ffff:10.0.0.1", "[10.0.0.1]"},
        {"bad_name.example.com", "2001:db8::1", "[IPv6:2001:db8::1]"},
        {"trailing.", "::1", "[IPv6:::1]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hostName.toStdString());
        EXPECT_EQ(SmtpSessionEstablisher::ehloName(c.hostName, QHostAddress(c.address)), c.expected);
    }
}
