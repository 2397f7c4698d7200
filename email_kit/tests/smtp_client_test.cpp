/*
 * Drives SmtpClient against Python mail servers and checks both ends: the reports the client emits
 * and what the server wrote down. A test starts its peer first, because the client's config needs
 * the port the peer chose, and then builds the client with createClient, which also attaches a
 * fresh recorder. The outcome of a send arrives later through the event loop, so tests wait for
 * the reports before they read the peer's mails, logins or transcript. The smtp_sink.py peer
 * serves the checks of content and TLS, smtp_script.py those of refusals, silence and dropped
 * connections.
 */
#include "smtp_client.h"
#include "smtp_peer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Undoes the Base64 that carries a part's bytes through the JSON summary and reads them as UTF-8.
// Binary attachments are compared as raw bytes instead, because decoding them as text would not
// preserve them.
QString payloadText(const QJsonObject &part)
{
    return QString::fromUtf8(QByteArray::fromBase64(part.value("payload").toString().toLatin1()));
}

// One entry of the summary's recipient list, name before address; a recipient without a display
// name has an empty string there.
QJsonArray pair(const QString &name, const QString &address)
{
    return QJsonArray{name, address};
}

// Each test owns its client; destroying it (and its connection) before the peer stops keeps the logs readable.
class SmtpClientTest : public ::testing::Test
{
protected:
    // Made once for the whole suite, since each make runs the openssl command several times.
    static void SetUpTestSuite()
    {
        s_certificates = new TestCertificates;
        ASSERT_TRUE(s_certificates->make());
    }
    static void TearDownTestSuite()
    {
        delete s_certificates;
        s_certificates = nullptr;
    }

    // Runs before the fixture's members are destroyed, so the recorder that the client's signal
    // writes to and the peer still exist while the client goes. When a test has deleted the client
    // itself, the pointer is null and this does nothing.
    void TearDown() override { delete m_client; }

    // Does not delete an earlier client. A test that calls it repeatedly must delete the old
    // client first, because the old recorder is destroyed here while that client's signal would
    // still point to it.
    SmtpClient *createClient(SmtpClientConfig config)
    {
        // Exactly 5000 ms becomes 50 ms, so that tests with reconnects finish quickly; any other
        // delay set by a test is kept.
        if (config.m_reconnectDelayMs == 5000)
            config.m_reconnectDelayMs = 50;
        m_client = SmtpClient::create(config, QString(), nullptr);
        m_reports = std::make_unique<ReportRecorder>(m_client);
        return m_client;
    }

    // Needs the certificate files that SetUpTestSuite made; the mode is "starttls" or "smtps" in
    // the tests below.
    QStringList sinkTlsArguments(const QString &mode) const
    {
        return {"--mode", mode, "--cert", s_certificates->certificatePath(), "--key", s_certificates->keyPath()};
    }

    static TestCertificates *s_certificates;
    SmtpPeer m_peer;
    // Not an owner: it becomes null as soon as the client is deleted, which lets both tests and
    // TearDown delete it.
    QPointer<SmtpClient> m_client;
    std::unique_ptr<ReportRecorder> m_reports;
};

TestCertificates *SmtpClientTest::s_certificates = nullptr;

using Reports = QList<QPair<QString, SmtpClientError>>;

// Queues three mails at once and compares what an independent parser read with what was put in:
// encoded headers, awkward line ends, attachments and their order.
TEST_F(SmtpClientTest, DeliversMailsInOrderThatPythonReadsBack)
{
    ASSERT_TRUE(m_peer.start("smtp_sink.py", {"--user", "mailer", "--password", "pässword"}));
    createClient(SmtpClientConfig(SmtpClientConfig::SMTP, "127.0.0.1", m_peer.port(), "mailer",
                                  QString::fromUtf8("pässword"), true));

    // The 43 characters (7 + 30 + 6) mix non-ASCII letters with quotes, so the name needs both
    // encoding and correct handling of the quotes to come back unchanged.
    const QString longName = QString::fromUtf8("Jürgen ") + QString(30, QChar(0x4E2D)) + QStringLiteral(" \"Ops\"");
    const QString subject = QString::fromUtf8("Prüfcode ✓ ") + QString(60, QLatin1Char('s'));
    // Lines that start with a dot need dot-stuffing, and the line holding a single dot would
    // otherwise end the mail early. LF, CRLF and a lone CR are mixed because all must count as
    // line breaks, and the 1500 letters exceed the 998 characters allowed in one line.
    const QString body = QString::fromUtf8(".leading dot\n..two dots\r\n.\nGrüße\r") + QString(1500, QLatin1Char('L'))
                         + QStringLiteral("\nlast");
    EmailMessage first(EmailAddress("sender@example.com", longName),
                       {EmailAddress("one@example.com", "Plain \"Name\""), EmailAddress("two@example.com", "")},
                       subject, body, EmailMessage::PlainText);

    QByteArray binary;
    // Every run of 256 bytes holds each byte value once, as 7 is odd, and i / 256 shifts the
    // pattern by one per run: byte 0 is 0, byte 256 is (1792 + 1) mod 256 = 1. A lost or swapped
    // block would therefore show up in the comparison.
    for (int i = 0; i < 100000; ++i)
        binary.append(char(i * 7 + i / 256));
    EmailMessage second = testMessage({"three@example.com"}, "With files", "<p>Hi</p>");
    second.m_bodyType = EmailMessage::Html;
    second.addAttachment(EmailAttachment(binary, QString::fromUtf8("bericht-ä.bin"), ""));
    // Has no content and is expected to vanish: the text and three attachments arrive as three
    // parts.
    second.addAttachment(EmailAttachment(QByteArray(), "empty.txt", "text/plain"));
    // The content holds a line with a single dot, and the content type carries a line break that
    // would start a header of its own.
    second.addAttachment(EmailAttachment(".a\r\n.\r\nb", "dots.txt", "text/plain\r\nX-Injected: yes"));

    // The only attachment is empty, so this mail shows what remains when no attachment part is
    // left.
    EmailMessage onlyNull = testMessage({"four@example.com"});
    onlyNull.addAttachment(EmailAttachment(QByteArray(), "none.txt", "text/plain"));

    EXPECT_TRUE(m_client->send(first, "first"));
    EXPECT_TRUE(m_client->send(second, "second"));
    EXPECT_TRUE(m_client->send(onlyNull, "third"));
    ASSERT_TRUE(m_reports->waitFor(3));
    // Comparing the whole list checks the order and the absence of extra reports as well as the
    // results.
    EXPECT_EQ(m_reports->m_reports, (Reports{{"first", SmtpClientError::NoError},
                                             {"second", SmtpClientError::NoError},
                                             {"third", SmtpClientError::NoError}}));

    const QList<QJsonObject> mails = m_peer.mails();
    ASSERT_EQ(mails.size(), 3);
    for (const QJsonObject &mail : mails) {
        EXPECT_TRUE(mail.value("defects").toArray().isEmpty()) << QJsonDocument(mail).toJson().toStdString();
        // Mail lines may hold at most 998 characters before their CRLF; the 1500-letter line of
        // the first body would break this if sent as it is.
        EXPECT_LE(mail.value("longestLine").toInt(), 998);
        EXPECT_EQ(mail.value("bareLineFeeds").toInt(), 0);
        EXPECT_TRUE(mail.value("dateParsed").toBool());
    }

    const QJsonObject &mail1 = mails[0];
    EXPECT_EQ(mail1.value("mailFrom").toString(), "sender@example.com");
    // The envelope must name both recipients, independently of the To header checked further down.
    EXPECT_EQ(mail1.value("rcptTos").toArray(), (QJsonArray{"one@example.com", "two@example.com"}));
    EXPECT_EQ(mail1.value("from").toArray()[0].toArray()[1].toString(), "sender@example.com");
    EXPECT_EQ(mail1.value("fromDecoded").toString(), longName + " <sender@example.com>");
    EXPECT_EQ(mail1.value("to").toArray(),
              (QJsonArray{pair("Plain \"Name\"", "one@example.com"), pair("", "two@example.com")}));
    EXPECT_EQ(mail1.value("subject").toString(), subject);
    const QJsonArray parts1 = mail1.value("parts").toArray();
    ASSERT_EQ(parts1.size(), 1);
    EXPECT_EQ(parts1[0].toObject().value("contentType").toString(), "text/plain");
    QString expectedBody = body;
    // CRLF has to be replaced first; replacing the lone CR first would turn each CRLF into two
    // line breaks.
    expectedBody.replace("\r\n", "\n").replace('\r', '\n');
    // The body ends in "last" without a line break, but a mail's last line is sent with one, hence
    // the added newline.
    EXPECT_EQ(payloadText(parts1[0].toObject()).replace("\r\n", "\n"), expectedBody + "\n");

    const QJsonObject &mail2 = mails[1];
    EXPECT_EQ(mail2.value("contentType").toString(), "multipart/mixed");
    const QJsonArray parts2 = mail2.value("parts").toArray();
    ASSERT_EQ(parts2.size(), 3);
    EXPECT_EQ(parts2[0].toObject().value("contentType").toString(), "text/html");
    EXPECT_EQ(parts2[1].toObject().value("fileName").toString(), QString::fromUtf8("bericht-ä.bin"));
    // The attachment was given an empty content type, for which this general one is expected.
    EXPECT_EQ(parts2[1].toObject().value("contentType").toString(), "application/octet-stream");
    EXPECT_EQ(parts2[1].toObject().value("disposition").toString(), "attachment");
    EXPECT_EQ(QByteArray::fromBase64(parts2[1].toObject().value("payload").toString().toLatin1()), binary);
    // A content type that would add a header line is replaced.
    EXPECT_EQ(parts2[2].toObject().value("contentType").toString(), "application/octet-stream");
    EXPECT_EQ(QByteArray::fromBase64(parts2[2].toObject().value("payload").toString().toLatin1()),
              QByteArray(".a\r\n.\r\nb"));
    // rawMail counts from 1, so number 2 is the mail at mails[1].
    EXPECT_FALSE(m_peer.rawMail(2).contains("X-Injected"));

    const QJsonObject &mail3 = mails[2];
    // The mail stays multipart although its text is the only part.
    EXPECT_EQ(mail3.value("contentType").toString(), "multipart/mixed");
    EXPECT_EQ(mail3.value("parts").toArray().size(), 1);

    const QList<QJsonObject> logins = m_peer.events();
    // One login for three mails: they shared a single session instead of connecting anew for each.
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins[0].value("auth").toString(), "PLAIN");
    EXPECT_TRUE(logins[0].value("ok").toBool());
}

TEST_F(SmtpClientTest, StartTlsThenAuthLogin)
{
    // With PLAIN taken off the server's list the client has to fall back to LOGIN, which the
    // recorded login confirms.
    ASSERT_TRUE(m_peer.start("smtp_sink.py", sinkTlsArguments("starttls")
                                                 + QStringList{"--user", "mailer", "--password", "secret",
                                                               "--exclude-mechanism", "PLAIN"}));
    SmtpClientConfig config("127.0.0.1", m_peer.port(), "mailer", "secret");
    // Makes the client accept the test CA; without it the handshake would fail, as the untrusted
    // certificate case below expects.
    config.m_extraCaCertificates = s_certificates->caCertificates();
    createClient(config);
    EXPECT_TRUE(m_client->send(testMessage({"to@example.com"}, "TLS", QString::fromUtf8("Grüße")), "tag"));
    ASSERT_TRUE(m_reports->waitFor(1));
    EXPECT_EQ(m_reports->m_reports, (Reports{{"tag", SmtpClientError::NoError}}));
    const QList<QJsonObject> logins = m_peer.events();
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins[0].value("auth").toString(), "LOGIN");
    ASSERT_EQ(m_peer.mails().size(), 1);
    // The server announced 8BITMIME: the body goes unencoded and the envelope says so.
    const QJsonObject mail = m_peer.mails().first();
    EXPECT_TRUE(mail.value("eightBit").toBool());
    EXPECT_EQ(mail.value("mailOptions").toArray(), QJsonArray{"BODY=8BITMIME"});
    // Not normalised here, so the CRLF that ends the body on the wire is part of the expected
    // text.
    EXPECT_EQ(payloadText(mail.value("parts").toArray()[0].toObject()), QString::fromUtf8("Grüße\r\n"));
}

TEST_F(SmtpClientTest, ImplicitTls)
{
    // TLS starts with the connection itself, without a STARTTLS command. The client connects to
    // "localhost", the DNS name in the certificate, while the STARTTLS test uses its IP address
    // entry.
    ASSERT_TRUE(m_peer.start("smtp_sink.py", sinkTlsArguments("smtps")));
    SmtpClientConfig config(SmtpClientConfig::SMTPS, "localhost", m_peer.port(), "", "", false);
    config.m_extraCaCertificates = s_certificates->caCertificates();
    createClient(config);
    EXPECT_TRUE(m_client->send(testMessage({"to@example.com"}), "tag"));
    ASSERT_TRUE(m_reports->waitFor(1));
    EXPECT_EQ(m_reports->m_reports, (Reports{{"tag", SmtpClientError::NoError}}));
    EXPECT_EQ(m_peer.mails().size(), 1);
}

// Failures that no further attempt can mend: every waiting mail is reported with them, and so is every later one.
TEST_F(SmtpClientTest, FinalFailuresReportEveryMail)
{
    // Port 0 is filled in once the peer of the case is running. The cases that expect
    // ConnectionError concern the protection of the connection, so the checks below also demand
    // that no AUTH was sent in them.
    const struct {
        const char *name;
        QString script;
        QStringList arguments;
        SmtpClientConfig config;
        SmtpClientError error;
    } cases[] = {
        {"untrusted certificate", "smtp_sink.py", sinkTlsArguments("smtps"),
         SmtpClientConfig(SmtpClientConfig::SMTPS, "127.0.0.1", 0, "", "", false), SmtpClientError::ConnectionError},
        {"no STARTTLS offered", "smtp_script.py", {"--extensions", "8BITMIME,AUTH PLAIN"},
         SmtpClientConfig("127.0.0.1", 0, "user", "password"), SmtpClientError::ConnectionError},
        {"plaintext injected after STARTTLS", "smtp_script.py", {"--extensions", "STARTTLS", "--inject-after-starttls"},
         SmtpClientConfig("127.0.0.1", 0, "user", "password"), SmtpClientError::ConnectionError},
        {"login refused", "smtp_script.py", {"--extensions", "auth login plain", "--auth-reply", "535 no"},
         SmtpClientConfig(SmtpClientConfig::SMTP, "127.0.0.1", 0, "user", "password", true),
         SmtpClientError::AuthError},
        {"overlong reply line", "smtp_script.py", {"--extensions", QString(5000, QLatin1Char('X'))},
         SmtpClientConfig(SmtpClientConfig::SMTP, "127.0.0.1", 0, "", "", true), SmtpClientError::SmtpServerError},
        {"greeting refused", "smtp_script.py", {"--greeting", "554 go away"},
         SmtpClientConfig(SmtpClientConfig::SMTP, "127.0.0.1", 0, "", "", true), SmtpClientError::SmtpServerError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A peer per case gives each transcript its own numbering, so the first connection is
        // always 1.
        SmtpPeer peer;
        ASSERT_TRUE(peer.start(c.script, c.arguments));
        SmtpClientConfig config = c.config;
        config.m_port = peer.port();
        createClient(config);
        EXPECT_TRUE(m_client->send(testMessage({"a@example.com"}), "a"));
        EXPECT_TRUE(m_client->send(testMessage({"b@example.com"}), "b"));
        ASSERT_TRUE(m_reports->waitFor(2));
        // Sent after the failure is known: it is still accepted, and its report has to come later
        // through the event loop with the same error.
        EXPECT_TRUE(m_client->send(testMessage({"c@example.com"}), "c"));
        EXPECT_EQ(m_reports->m_reports.size(), 2); // never from inside send
        ASSERT_TRUE(m_reports->waitFor(3));
        EXPECT_EQ(m_reports->m_reports, (Reports{{"a", c.error}, {"b", c.error}, {"c", c.error}}));
        EXPECT_TRUE(peer.mails().isEmpty());

        const QStringList transcript = peer.transcript();
        // One connection only, and no credentials or mail after the failure.
        EXPECT_FALSE(transcript.contains("2 <connected>"));
        for (const QString &line : transcript) {
            // Transcript lines start with the connection number, so the leading space ties the
            // match to the start of the command.
            EXPECT_FALSE(line.contains(" MAIL ")) << line.toStdString();
            if (c.error != SmtpClientError::AuthError) {
                EXPECT_FALSE(line.contains(" AUTH")) << line.toStdString();
            }
        }
        if (c.error == SmtpClientError::AuthError) {
            // Announced in lower case, PLAIN is still found.
            EXPECT_EQ(transcript.filter(QRegularExpression("^1 AUTH PLAIN \\S+$")).size(), 1);
        }
        if (c.arguments.contains("--inject-after-starttls")) {
            ASSERT_FALSE(transcript.isEmpty());
            // The client must hang up on seeing text that arrived before encryption began, so
            // STARTTLS is the last thing it says.
            EXPECT_EQ(transcript.last(), "1 STARTTLS");
        }
        // Must happen before the peer leaves scope and before the next createClient replaces the
        // recorder.
        delete m_client;
    }
}

// Four mails share one connection. A refused recipient fails the whole mail, even when another was
// accepted, and RSET then clears the half-built transaction so that the next mail can start.
TEST_F(SmtpClientTest, RecipientRepliesAndResetAfterAFailedTransaction)
{
    ASSERT_TRUE(m_peer.start("smtp_script.py", {"--greeting", "220 first line|220 second line"}));
    createClient(SmtpClientConfig(SmtpClientConfig::SMTP, "127.0.0.1", m_peer.port(), "", "", true));
    m_client->send(testMessage({"ok@example.com", "refused@example.com"}), "refused");
    m_client->send(testMessage({"forward@example.com", "unverified@example.com"}), "forwarded");
    m_client->send(testMessage({"busy@example.com"}), "busy");
    m_client->send(testMessage({"ok@example.com"}), "ok");
    ASSERT_TRUE(m_reports->waitFor(4));
    EXPECT_EQ(m_reports->m_reports, (Reports{{"refused", SmtpClientError::SmtpServerError},
                                             {"forwarded", SmtpClientError::NoError},
                                             {"busy", SmtpClientError::SmtpServerError},
                                             {"ok", SmtpClientError::NoError}}));
    QStringList commands;
    for (const QString &line : m_peer.transcript()) {
        // Drops markers such as "<connected>" but keeps the MAIL and RCPT lines, whose addresses
        // also contain '<'. The section call cuts the connection number: "1 DATA" becomes "DATA".
        if (!line.contains('<') || line.contains("FROM") || line.contains("TO"))
            commands << line.section(' ', 1);
    }
    // The first and third mails stop with RSET and never reach DATA. No second EHLO appears, so a
    // server refusal does not cost the connection.
    const QStringList expected = {
        "MAIL FROM:<sender@example.com>", "RCPT TO:<ok@example.com>", "RCPT TO:<refused@example.com>",
        "RSET", "MAIL FROM:<sender@example.com>", "RCPT TO:<forward@example.com>",
        "RCPT TO:<unverified@example.com>", "DATA", "MAIL FROM:<sender@example.com>", "RCPT TO:<busy@example.com>",
        "RSET", "MAIL FROM:<sender@example.com>", "RCPT TO:<ok@example.com>", "DATA"};
    ASSERT_FALSE(commands.isEmpty());
    EXPECT_TRUE(commands.first().startsWith("EHLO ")) << commands.first().toStdString();
    EXPECT_EQ(commands.mid(1), expected);
    EXPECT_EQ(m_peer.mails().size(), 2);
}

TEST_F(SmtpClientTest, SilentServerIsGivenUpAfterTheAttemptsAndTriedAgainForTheNextMail)
{
    ASSERT_TRUE(m_peer.start("smtp_script.py", {"--silent"}));
    SmtpClientConfig config(SmtpClientConfig::SMTP, "127.0.0.1", m_peer.port(), "", "", true);
    // Keeps three attempts against a server that never answers to about 3 × 300 ms of waiting.
    config.m_replyTimeoutMs = 300;
    config.m_maxFailedAttempts = 3;
    createClient(config);
    // The peer notes a connection when it gets round to accepting it, which may come after the client gave up.
    const auto connections = [this] { return m_peer.transcript().filter("<connected>").size(); };
    m_client->send(testMessage({"a@example.com"}), "a");
    ASSERT_TRUE(m_reports->waitFor(1));
    EXPECT_EQ(m_reports->m_reports, (Reports{{"a", SmtpClientError::ConnectionError}}));
    EXPECT_TRUE(waitUntil([&] { return connections() >= 3; }));
    // The wait above accepts more than three connections; this equality rejects a surplus attempt.
    EXPECT_EQ(connections(), 3);

    m_client->send(testMessage({"b@example.com"}), "b");
    ASSERT_TRUE(m_reports->waitFor(2));
    EXPECT_EQ(m_reports->m_reports.last(), (QPair<QString, SmtpClientError>{"b", SmtpClientError::ConnectionError}));
    EXPECT_TRUE(waitUntil([&] { return connections() >= 6; }));
    // Six is 3 + 3: the next mail gets a full set of attempts again, unlike after the final
    // failures above, where no new connection is made.
    EXPECT_EQ(connections(), 6);
}

TEST_F(SmtpClientTest, MailCutInDataIsSentAgainAfterReconnectingAndQuitEndsTheSession)
{
    // Only the first connection is cut. The mail must stay queued through the loss and be reported
    // once, after the second connection has delivered it.
    ASSERT_TRUE(m_peer.start("smtp_script.py", {"--drop-in-data", "1"}));
    createClient(SmtpClientConfig(SmtpClientConfig::SMTP, "127.0.0.1", m_peer.port(), "", "", true));
    m_client->send(testMessage({"a@example.com"}), "a");
    ASSERT_TRUE(m_reports->waitFor(1));
    EXPECT_EQ(m_reports->m_reports, (Reports{{"a", SmtpClientError::NoError}}));
    EXPECT_EQ(m_peer.mails().size(), 1);
    EXPECT_TRUE(m_peer.transcript().contains("1 <dropped in DATA>"));

    delete m_client;
    // The peer writes its transcript in its own process, so the QUIT of connection 2 may show up a
    // little after the delete.
    EXPECT_TRUE(waitUntil([this] { return m_peer.transcript().contains("2 QUIT"); }));
    EXPECT_EQ(m_peer.transcript().filter("<connected>").size(), 2);
}

TEST_F(SmtpClientTest, MailCutEveryTimeIsGivenUp)
{
    ASSERT_TRUE(m_peer.start("smtp_script.py", {"--drop-in-data", "-1"}));
    SmtpClientConfig config(SmtpClientConfig::SMTP, "127.0.0.1", m_peer.port(), "", "", true);
    config.m_maxFailedAttempts = 3;
    createClient(config);
    m_client->send(testMessage({"a@example.com"}), "a");
    ASSERT_TRUE(m_reports->waitFor(1));
    EXPECT_EQ(m_reports->m_reports, (Reports{{"a", SmtpClientError::ConnectionError}}));
    // Each connection succeeds up to DATA, yet each cut counts as a failed attempt. If a good
    // greeting reset the count, the mail would be retried without end.
    EXPECT_EQ(m_peer.transcript().filter("<dropped in DATA>").size(), 3);
}

TEST_F(SmtpClientTest, RefusedMailsAreNeitherQueuedNorReported)
{
    ASSERT_TRUE(m_peer.start("smtp_script.py", {}));
    createClient(SmtpClientConfig(SmtpClientConfig::SMTP, "127.0.0.1", m_peer.port(), "", "", true));
    EmailMessage badSender = testMessage({"a@example.com"});
    // Put into a MAIL command as it is, this address would end the line and add a RSET command
    // after it.
    badSender.m_from.m_address = "sender@example.com>\r\nRSET";
    // One malformed address is enough to refuse the mail, although the other recipient is valid.
    EmailMessage badRecipient = testMessage({"a@example.com", "b c@example.com"});
    EXPECT_FALSE(m_client->send(EmailMessage(), "null"));
    EXPECT_FALSE(m_client->send(testMessage({}), "nobody"));
    EXPECT_FALSE(m_client->send(badSender, "sender"));
    EXPECT_FALSE(m_client->send(badRecipient, "recipient"));
    EXPECT_TRUE(m_client->send(testMessage({"ok@example.com"}), "ok"));
    ASSERT_TRUE(m_reports->waitFor(1));
    // The single entry shows that the four refused mails left no report; false from send is their
    // only answer.
    EXPECT_EQ(m_reports->m_reports, (Reports{{"ok", SmtpClientError::NoError}}));

    // A client with a default-constructed config refuses even a well-formed mail.
    SmtpClient *nullClient = SmtpClient::create(SmtpClientConfig(), QString(), m_client);
    EXPECT_FALSE(nullClient->send(testMessage({"ok@example.com"}), "null config"));
}

} // namespace
