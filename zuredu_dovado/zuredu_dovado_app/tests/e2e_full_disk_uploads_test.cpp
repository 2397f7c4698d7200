// End to end: a web upload whose files the disk has no room for. The server answers 507 (saying so in words),
// keeps nothing of the request (no message in the room, nobody hears of one, no file left behind) and logs one
// WARNING that names where the write failed; once there is room again, the same upload is stored. Both places an
// upload is written are covered: the temporary file the body is received into, and the attachments folder it is
// copied to.
#include "e2e_client.h"
#include "e2e_fixture.h"
#include "own_server.h"
#include "small_file_system.h"
#include "test_timing.h"

#include "attachment_created_event.h"
#include "text_message_changed_event.h"
#include "text_message_created_event.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace client_server_protocol;

// Named, not anonymous: the suites are built together in unity files.
namespace e2e_full_disk_uploads {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kUploadSize = 8 * kMiB;
const QString kText = QStringLiteral("the report with its figures");

class E2eFullDiskUploadsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_uploadDir.isValid());
        QFile file(uploadPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(kMiB, 'u');
        for (qint64 written = 0; written < kUploadSize; written += block.size())
            ASSERT_EQ(file.write(block), block.size());
    }

    QString uploadPath() const { return m_uploadDir.filePath(QStringLiteral("figures.bin")); }

    // The share-files route with the text and the file, as the web client sends them; the HTTP status, and the
    // answer's error text in errorText.
    QString share(const OwnServer &own, qint64 roomId, QString *errorText = nullptr) const
    {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-sk"), QStringLiteral("--max-time"), QString::number(waitCeilingMs(60000) / 1000),
                    QStringLiteral("-w"), QStringLiteral("\n%{http_code}"), QStringLiteral("-u"),
                    QStringLiteral("admin:") + own.adminPassword(),
                    QStringLiteral("-F"),
                    QStringLiteral("message={\"content\":\"%1\"};type=application/json").arg(kText),
                    QStringLiteral("-F"), QStringLiteral("file=@%1;filename=figures.bin").arg(uploadPath()),
                    QStringLiteral("https://127.0.0.1:%1/api/v1/share-files?roomId=%2").arg(own.port()).arg(roomId)});
        if (!E2eClient::waitFor([&] { return curl.state() == QProcess::NotRunning; }, waitCeilingMs(70000)))
            return QStringLiteral("no answer");
        const QByteArray output = curl.readAllStandardOutput();
        const qsizetype end = output.lastIndexOf('\n');
        if (errorText) {
            *errorText = QJsonDocument::fromJson(output.left(qMax<qsizetype>(end, 0)))
                             .object()
                             .value(QStringLiteral("errorText"))
                             .toString();
        }
        return QString::fromLatin1(output.mid(end + 1));
    }

    // What another connection of a member has heard of messages and files in the room, once everything sent
    // before has come: new messages, and changes of messages or files (a file's record changes its message).
    static qsizetype heardMessages(E2eClient &member, qint64 roomId)
    {
        EXPECT_TRUE(member.roundTrip());
        return member
                   .received<TextMessageCreatedEvent>([roomId](const TextMessageCreatedEvent &event) {
                       return event.textMessage().roomId() == roomId;
                   })
                   .size()
            + member
                  .received<TextMessageChangedEvent>([roomId](const TextMessageChangedEvent &event) {
                      return event.textMessage().roomId() == roomId;
                  })
                  .size()
            + member
                  .received<AttachmentCreatedEvent>([roomId](const AttachmentCreatedEvent &event) {
                      return event.attachment().roomId() == roomId;
                  })
                  .size();
    }

    // The log lines that say a disk is full.
    static QStringList fullDiskLines(OwnServer &own)
    {
        return own.output().split(QLatin1Char('\n')).filter(QStringLiteral("The disk is full:"));
    }

    static int filesUnder(const QString &dir)
    {
        int count = 0;
        for (QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++count;
        return count;
    }

    // The upload is refused with 507 and leaves nothing: no message on a later page, nothing heard by another
    // connection of a member, one WARNING that names the folder it could not be written to.
    void expectRefusedWithoutTrace(OwnServer &own, E2eClient &admin, E2eClient &mate, qint64 roomId,
                                   const QString &folder)
    {
        // The browser client shows the answer's words: what happened and what to do.
        QString errorText;
        EXPECT_EQ(share(own, roomId, &errorText), QStringLiteral("507"));
        EXPECT_EQ(errorText, QStringLiteral("The server's disk is full, so the upload was not stored. Try again later."));
        EXPECT_EQ(heardMessages(mate, roomId), 0) << mate.describeReceived();
        EXPECT_FALSE(E2eFixture::roomTexts(admin, roomId).contains(kText));
        const QStringList lines = fullDiskLines(own);
        ASSERT_EQ(lines.size(), 1) << own.output().right(4000).toStdString();
        EXPECT_TRUE(lines.first().contains(QStringLiteral("WARNING"))) << lines.first().toStdString();
        EXPECT_TRUE(lines.first().contains(folder + QLatin1Char('/'))) << lines.first().toStdString();
        EXPECT_EQ(filesUnder(own.attachmentsDir()), 0);
    }

    // The same upload, with room for it: stored, heard and on the page.
    void expectStored(OwnServer &own, E2eClient &admin, E2eClient &mate, qint64 roomId)
    {
        EXPECT_EQ(share(own, roomId), QStringLiteral("200")) << own.output().right(8000).toStdString();
        EXPECT_GE(heardMessages(mate, roomId), 2) << mate.describeReceived();
        EXPECT_TRUE(E2eFixture::roomTexts(admin, roomId).contains(kText));
        EXPECT_EQ(filesUnder(own.attachmentsDir()), 1);
    }

    QTemporaryDir m_uploadDir;
};

// The storage on a small disk of its own, which another file fills: the upload is received (into the system's
// temporary folder), and its copy into the attachments folder finds no room.
TEST_F(E2eFullDiskUploadsTest, AFileTheAttachmentsFolderHasNoRoomForStoresNothingOfTheMessage)
{
    SmallFileSystem disk(QStringLiteral("32m"));
    if (!disk.isMounted())
        GTEST_SKIP() << "a small file system cannot be mounted here (the tests need root for it)";
    OwnServer own(disk.path() + QStringLiteral("/storage"));
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    const auto admin = own.loginAsAdmin();
    const auto mate = own.loginAsAdmin();
    const qint64 roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Reports"), {});
    ASSERT_GT(roomId, 0);

    // Room for part of a block the copy writes: the write that finds the disk full takes some bytes first.
    ASSERT_TRUE(disk.fill(2 * kMiB + 600 * 1024));
    expectRefusedWithoutTrace(own, *admin, *mate, roomId, own.attachmentsDir());

    ASSERT_TRUE(disk.release());
    expectStored(own, *admin, *mate, roomId);
}

// The temporary folder the body is received into is on a disk too small for it.
TEST_F(E2eFullDiskUploadsTest, ABodyTheTemporaryFolderHasNoRoomForStoresNothing)
{
    SmallFileSystem temporary(QStringLiteral("4m"));
    if (!temporary.isMounted())
        GTEST_SKIP() << "a small file system cannot be mounted here (the tests need root for it)";
    OwnServer own;
    const QByteArray systemTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const bool started = own.start();
    if (systemTemporary.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", systemTemporary);
    ASSERT_TRUE(started) << own.output().toStdString();
    const auto admin = own.loginAsAdmin();
    const auto mate = own.loginAsAdmin();
    const qint64 roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Reports"), {});
    ASSERT_GT(roomId, 0);

    expectRefusedWithoutTrace(own, *admin, *mate, roomId, temporary.path());
}

} // namespace e2e_full_disk_uploads
