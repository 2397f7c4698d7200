// End to end: the backup that README gives, made with the real sqlite3 shell and a copy of the attachments folder
// while messages with files are posted, restored into a new server on a new storage folder and port, which serves
// every message and every file the backup holds, byte for byte.
#include "e2e_fixture.h"
#include "own_server.h"

#include "append_attachment_chunk_request.h"
#include "append_attachment_chunk_response.h"
#include "attachment_changed_event.h"
#include "attachment_chunk_request.h"
#include "attachment_chunk_response.h"
#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "latest_text_messages_in_room_request.h"
#include "latest_text_messages_in_room_response.h"
#include "set_attachment_file_checksum_request.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <iostream>

#include <sys/stat.h>

using namespace client_server_protocol;

namespace e2e_backup {
namespace {

// The two steps of README's backup, each as a shell runs it.
QStringList vacuumIntoCommand(const QString &database, const QString &copy)
{
    return {QStringLiteral("-c"), QStringLiteral("umask 077 && sqlite3 \"$0\" \"VACUUM INTO '$1'\""), database, copy};
}

QStringList copyFolderCommand(const QString &folder, const QString &into)
{
    return {QStringLiteral("-c"), QStringLiteral("umask 077 && cp -r \"$0\" \"$1\""), folder, into};
}

// A message of the client's with a file of its own, uploaded in one chunk; the ids, or -1 where a step failed.
struct Posted {
    qint64 messageId = -1;
    qint64 attachmentId = -1;
    QByteArray content;
};

Posted postWithFile(E2eClient &client, qint64 roomId, int number)
{
    Posted posted;
    const auto message = client.call<CreateTextMessageResponse>(
        CreateTextMessageRequest(client.nextRequestId(), roomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                 QStringLiteral("message %1 with a file").arg(number), QByteArray()));
    if (!message || message->error().errorCode() != 0)
        return posted;
    posted.messageId = message->createdTextMessageId();
    posted.content.resize(1000 + QRandomGenerator::global()->bounded(60000));
    for (char &byte : posted.content)
        byte = char(QRandomGenerator::global()->bounded(256));
    const auto attachment = client.call<CreateAttachmentResponse>(CreateAttachmentRequest(
        client.nextRequestId(), roomId, posted.messageId, QStringLiteral("file-%1.bin").arg(number),
        posted.content.size()));
    if (!attachment || attachment->attachment().isNull())
        return posted;
    const qint64 attachmentId = attachment->attachment().attachmentId();
    const auto checksum = client.call<SetAttachmentFileChecksumResponse>(SetAttachmentFileChecksumRequest(
        client.nextRequestId(), attachmentId, QCryptographicHash::hash(posted.content, QCryptographicHash::Sha1)));
    if (!checksum || checksum->error().errorCode() != 0)
        return posted;
    const auto appended = client.call<AppendAttachmentChunkResponse>(
        AppendAttachmentChunkRequest(client.nextRequestId(), attachmentId, 0, posted.content));
    if (appended && appended->chunkError() == AppendAttachmentChunkError::NoError)
        posted.attachmentId = attachmentId;
    return posted;
}

bool waitUntilReady(E2eClient &client, qint64 attachmentId)
{
    return client.waitForEvent<AttachmentChangedEvent>([&](const AttachmentChangedEvent &event) {
        return event.attachment().attachmentId() == attachmentId
            && event.attachment().attachmentState() == AttachmentState::ReadyForDownloadFromServerToClient;
    }) != nullptr;
}

QByteArray download(E2eClient &client, qint64 attachmentId, qint64 size)
{
    QByteArray downloaded;
    while (downloaded.size() < size) {
        const auto chunk = client.call<AttachmentChunkResponse>(
            AttachmentChunkRequest(client.nextRequestId(), attachmentId, downloaded.size(), 100000));
        if (!chunk || chunk->error().errorCode() != 0 || chunk->data().isEmpty())
            break;
        downloaded += chunk->data();
    }
    return downloaded;
}

QSet<qint64> idsIn(const QString &lines)
{
    QSet<qint64> ids;
    for (const QString &line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        ids.insert(line.toLongLong());
    return ids;
}

mode_t modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : mode_t(07777);
}

TEST(E2eBackupTest, ABackupMadeWhileMessagesAndFilesArePostedRestoresIntoANewServer)
{
    OwnServer original;
    ASSERT_TRUE(original.start()) << original.output().toStdString();
    const auto admin = original.loginAsAdmin();
    const qint64 roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Kept"), {});
    ASSERT_GT(roomId, 0);

    // Posted and acknowledged before the backup begins: the backup must hold all of these.
    QHash<qint64, Posted> posted; // by attachment id
    QSet<qint64> messagesBefore;
    int number = 0;
    for (; number < 10; ++number) {
        const Posted one = postWithFile(*admin, roomId, number);
        ASSERT_GT(one.attachmentId, 0);
        ASSERT_TRUE(waitUntilReady(*admin, one.attachmentId));
        posted.insert(one.attachmentId, one);
        messagesBefore.insert(one.messageId);
    }
    const QSet<qint64> filesBefore(posted.keyBegin(), posted.keyEnd());

    // The database first, while messages and files go on being posted.
    const QTemporaryDir backupDir;
    ASSERT_TRUE(backupDir.isValid());
    const QString copy = backupDir.filePath(QFileInfo(original.database()).fileName());
    QProcess vacuum;
    vacuum.start(QStringLiteral("sh"), vacuumIntoCommand(original.database(), copy));
    ASSERT_TRUE(vacuum.waitForStarted());
    const auto postOne = [&] {
        const Posted one = postWithFile(*admin, roomId, number++);
        ASSERT_GT(one.attachmentId, 0);
        posted.insert(one.attachmentId, one);
    };
    int postedDuringTheCopy = 0;
    while (vacuum.state() != QProcess::NotRunning) {
        postOne();
        ++postedDuringTheCopy;
        vacuum.waitForFinished(0);
    }
    ASSERT_EQ(vacuum.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(vacuum.exitCode(), 0) << vacuum.readAllStandardError().toStdString();
    // Then the attachments folder: files of messages posted between the two steps come along without their
    // messages, which is harmless; every file the database copy knows was written before it.
    for (int i = 0; i < 5; ++i)
        postOne();
    const ProcessResult copied =
        runProcess(QStringLiteral("sh"), copyFolderCommand(original.attachmentsDir(), backupDir.path()));
    ASSERT_EQ(copied.exitCode, 0) << copied.standardError.toStdString();
    for (int i = 0; i < 5; ++i)
        postOne();
    std::cout << "posted " << number << " messages with a file, " << postedDuringTheCopy
              << " while the database was copied" << std::endl;

    // The copies are the server's own business: readable by their owner only.
    EXPECT_EQ(modeOf(copy), mode_t(0600));
    EXPECT_EQ(modeOf(backupDir.filePath(QStringLiteral("attachments"))), mode_t(0700));

    const QSet<qint64> messagesInBackup =
        idsIn(sqlite3(copy, QStringLiteral("SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE WHERE ROOM_ID = %1").arg(roomId)));
    const QSet<qint64> filesInBackup = idsIn(sqlite3(
        copy, QStringLiteral("SELECT ATTACHMENT_ID FROM ATTACHMENT WHERE ROOM_ID = %1 AND ATTACHMENT_STATE = %2")
                  .arg(roomId)
                  .arg(int(AttachmentState::ReadyForDownloadFromServerToClient))));
    EXPECT_TRUE(messagesInBackup.contains(messagesBefore));
    EXPECT_TRUE(filesInBackup.contains(filesBefore));
    ASSERT_TRUE(original.stop());

    // The restore: the database file and the attachments folder put in a new storage folder, a new server on it.
    OwnServer restored;
    ASSERT_TRUE(QDir().mkpath(restored.storage()));
    ASSERT_TRUE(QFile::copy(copy, restored.database()));
    const ProcessResult placed = runProcess(QStringLiteral("cp"), {QStringLiteral("-r"),
                                            backupDir.filePath(QStringLiteral("attachments")), restored.storage()});
    ASSERT_EQ(placed.exitCode, 0) << placed.standardError.toStdString();
    restored.setAdminPassword(original.adminPassword());
    ASSERT_NE(restored.port(), original.port());
    ASSERT_TRUE(restored.start()) << restored.output().toStdString();
    const auto reader = restored.loginAsAdmin();

    const auto page = reader->call<LatestTextMessagesInRoomResponse>(
        LatestTextMessagesInRoomRequest(reader->nextRequestId(), roomId, 0, 1000));
    ASSERT_TRUE(page);
    QSet<qint64> served;
    for (const TextMessage &message : page->textMessages().textMessages())
        served.insert(message.textMessageId());
    EXPECT_EQ(served, messagesInBackup);
    for (const qint64 attachmentId : filesInBackup) {
        SCOPED_TRACE(attachmentId);
        ASSERT_TRUE(posted.contains(attachmentId));
        const QByteArray &content = posted.value(attachmentId).content;
        EXPECT_EQ(download(*reader, attachmentId, content.size()), content);
    }
    EXPECT_TRUE(restored.stop()) << restored.lastOutput().toStdString();
}

} // namespace
} // namespace e2e_backup
