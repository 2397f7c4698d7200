/*
 * Checks how waiting mails survive the end of a client. The first two tests call the backup and
 * restore functions directly on a session name inside a temporary directory; the last goes the
 * whole way, with one client that cannot connect leaving its queue behind and a second one of the
 * same session delivering it to a local test server. A file is consumed by a successful restore
 * and kept by a failed one, so the order of the calls matters throughout.
 */
#include "impl/mail_message_queue_backupper.h"
#include "log_capture.h"
#include "smtp_peer.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace email_kit_impl;

namespace {

EmailMessage richMessage()
{
    EmailMessage message(EmailAddress("from@example.com", QString::fromUtf8("Sénder")),
                         {EmailAddress("a@example.com", "A"), EmailAddress("b@example.com", "")},
                         QString::fromUtf8("Betreff ✓"), "<b>body</b>", EmailMessage::Html);
    // The explicit length is required: the data starts with a zero byte, at which a length taken
    // from the C string would stop. Two control bytes and "secret" make 8.
    message.addAttachment(EmailAttachment(QByteArray("\x00\x01secret", 8), "data.bin", "application/x-test"));
    // Without data the attachment counts as null.
    message.addAttachment(EmailAttachment(QByteArray(), "empty.txt", "text/plain"));
    return message;
}

// The ASSERT lines guard the indexing below them, but return only from this helper; the calling
// test goes on.
void expectSameMessage(const EmailMessage &actual, const EmailMessage &expected)
{
    EXPECT_FALSE(actual.m_isNull);
    EXPECT_EQ(actual.m_from.m_address, expected.m_from.m_address);
    EXPECT_EQ(actual.m_from.m_name, expected.m_from.m_name);
    ASSERT_EQ(actual.m_to.size(), expected.m_to.size());
    for (qsizetype i = 0; i < actual.m_to.size(); ++i) {
        EXPECT_EQ(actual.m_to[i].m_address, expected.m_to[i].m_address);
        EXPECT_EQ(actual.m_to[i].m_name, expected.m_to[i].m_name);
    }
    EXPECT_EQ(actual.m_subject, expected.m_subject);
    EXPECT_EQ(actual.m_body, expected.m_body);
    EXPECT_EQ(actual.m_bodyType, expected.m_bodyType);
    ASSERT_EQ(actual.m_attachments.size(), expected.m_attachments.size());
    for (qsizetype i = 0; i < actual.m_attachments.size(); ++i) {
        EXPECT_EQ(actual.m_attachments[i].m_isNull, expected.m_attachments[i].m_isNull);
        EXPECT_EQ(actual.m_attachments[i].m_data, expected.m_attachments[i].m_data);
        EXPECT_EQ(actual.m_attachments[i].m_fileName, expected.m_attachments[i].m_fileName);
        EXPECT_EQ(actual.m_attachments[i].m_contentType, expected.m_attachments[i].m_contentType);
    }
}

TEST(MailBackupTest, RoundTripIsPrivateAndRemovedAfterRestore)
{
    QTemporaryDir dir;
    const QString session = dir.filePath("session");
    const QString path = MailMessageQueueBackupper::backupFilePath(session);
    const EmailMessage first = richMessage();
    const EmailMessage second = testMessage({"c@example.com"}, "second", "plain");

    MailMessageQueueBackupper::backup(session, {MailMessageQueueItem(first, "tag1"), MailMessageQueueItem(second, "")});
    ASSERT_TRUE(QFile::exists(path));
    // Qt reports the rights of the owner and of the current user separately, and here they are the
    // same account. Equality also proves that group and others have none.
    EXPECT_EQ(QFile::permissions(path),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    // Nothing to keep: the older file stays as it is.
    MailMessageQueueBackupper::backup(session, {});
    // An empty session name has no backup either, so this call must not disturb the file restored
    // next.
    MailMessageQueueBackupper::backup(QString(), {MailMessageQueueItem(first, "tag1")});

    const MailMessageQueue restored = MailMessageQueueBackupper::restore(session);
    ASSERT_EQ(restored.size(), 2);
    expectSameMessage(restored[0].m_message, first);
    expectSameMessage(restored[1].m_message, second);
    EXPECT_TRUE(restored[0].m_mailTag.isEmpty());
    EXPECT_TRUE(restored[1].m_mailTag.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    // The first restore removed the file, so no mail can be restored, and sent, twice.
    EXPECT_TRUE(MailMessageQueueBackupper::restore(session).isEmpty());
}

TEST(MailBackupTest, UnreadableFilesStayAndTheirBytesNeverReachTheLog)
{
    QTemporaryDir dir;
    const QString session = dir.filePath("session");
    const QString path = MailMessageQueueBackupper::backupFilePath(session);
    for (const QByteArray &bytes : {QByteArray("SECRETBYTES-not-an-arg-list"), QByteArray()}) {
        {
            // The inner block closes the file, which writes out its buffer before restore() reads
            // it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        std::optional<LogCapture> log(std::in_place);
        const MailMessageQueue restored = MailMessageQueueBackupper::restore(session);
        const QStringList capturedLines = log->messages();
        log.reset();
        if (bytes.isEmpty()) {
            // An empty file is a valid empty list: restored as nothing and removed.
            EXPECT_TRUE(restored.isEmpty());
            EXPECT_FALSE(QFile::exists(path));
            continue;
        }
        EXPECT_TRUE(restored.isEmpty());
        // A file that cannot be parsed is kept, so its mails are not lost for good.
        EXPECT_TRUE(QFile::exists(path));
        ASSERT_EQ(capturedLines.size(), 1);
        EXPECT_TRUE(capturedLines[0].startsWith("Failed to parse serialized SMTP backup:"));
        // The log line may say that parsing failed, but must not quote the mail data.
        EXPECT_FALSE(capturedLines[0].contains("SECRET"));
    }
}

TEST(MailBackupTest, NextClientOfTheSessionSendsTheWaitingMails)
{
    QTemporaryDir dir;
    const QString session = dir.filePath("session");
    SmtpPeer peer;
    ASSERT_TRUE(peer.start("smtp_sink.py", {}));
    {
        // A port nobody listens on, retried too rarely to give up while the test runs.
        SmtpClientConfig unreachable(SmtpClientConfig::SMTP, "127.0.0.1", 1, "", "", true);
        // With a minute between attempts, the default limit of three failures is not reached here,
        // so both mails are still queued when the client goes.
        unreachable.m_reconnectDelayMs = 60000;
        SmtpClient *client = SmtpClient::create(unreachable, session, nullptr);
        ReportRecorder reports(client);
        EXPECT_TRUE(client->send(richMessage(), "one"));
        EXPECT_TRUE(client->send(testMessage({"two@example.com"}), "two"));
        // Destruction writes the backup and must not report the mails, since they are still to be
        // sent.
        delete client;
        EXPECT_TRUE(reports.m_reports.isEmpty());
    }
    ASSERT_TRUE(QFile::exists(MailMessageQueueBackupper::backupFilePath(session)));

    SmtpClient *client = SmtpClient::create(
        SmtpClientConfig(SmtpClientConfig::SMTP, "127.0.0.1", peer.port(), "", "", true), session, nullptr);
    // No send() follows: what is reported comes from the backup alone. Connecting the recorder
    // after create() misses nothing, as reports arrive on a later turn of the event loop.
    ReportRecorder reports(client);
    ASSERT_TRUE(reports.waitFor(2));
    // The tags "one" and "two" are gone, because the backup does not carry them over.
    EXPECT_EQ(reports.m_reports, (QList<QPair<QString, SmtpClientError>>{{"", SmtpClientError::NoError},
                                                                        {"", SmtpClientError::NoError}}));
    delete client;
    const QList<QJsonObject> mails = peer.mails();
    // The order of the queue is kept, and both recipients of the first mail go into a single
    // transaction.
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(mails[0].value("rcptTos").toArray(), (QJsonArray{"a@example.com", "b@example.com"}));
    EXPECT_EQ(mails[1].value("rcptTos").toArray(), QJsonArray{"two@example.com"});
    // The second client had nothing waiting when it was deleted, so it left no new file.
    EXPECT_FALSE(QFile::exists(MailMessageQueueBackupper::backupFilePath(session)));
}

} // namespace
