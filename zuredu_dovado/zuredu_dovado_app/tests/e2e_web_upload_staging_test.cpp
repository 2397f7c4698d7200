// End to end: a web upload's files are copied off the main thread into a staging folder before any row names them,
// and put in place only by the commit that creates their attachments. A server killed during the copy leaves no
// file at any attachment id and serves uploads after its restart, whose start-up log line counts what it cleaned;
// two uploads on a full disk are never answered 200 for a message that is not stored; a multi-file upload with a
// refused name stores nothing.
#include "e2e_client.h"
#include "e2e_fixture.h"
#include "own_server.h"
#include "small_file_system.h"
#include "test_timing.h"

#include "text_message_created_event.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

using namespace client_server_protocol;

// Named, not anonymous: the suites are built together in unity files.
namespace e2e_web_upload_staging {

constexpr qint64 kMiB = 1024 * 1024;

class E2eWebUploadStagingTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_uploadDir.isValid()); }

    QString makeFile(const QString &name, qint64 size)
    {
        const QString path = m_uploadDir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(kMiB, 'u');
        for (qint64 written = 0; written < size; written += block.size())
            EXPECT_EQ(file.write(block.constData(), qMin<qint64>(block.size(), size - written)),
                      qMin<qint64>(block.size(), size - written));
        return path;
    }

    // curl posting the text and the files (path, name as sent) to the share-files route; its output is the
    // HTTP status.
    static std::unique_ptr<QProcess> startShare(const OwnServer &own, qint64 roomId, const QString &text,
                                                const QList<QPair<QString, QString>> &files)
    {
        QStringList arguments{QStringLiteral("-sk"),
                              QStringLiteral("--max-time"),
                              QString::number(waitCeilingMs(120000) / 1000),
                              QStringLiteral("-o"),
                              QStringLiteral("/dev/null"),
                              QStringLiteral("-w"),
                              QStringLiteral("%{http_code}"),
                              QStringLiteral("-u"),
                              QStringLiteral("admin:") + own.adminPassword(),
                              QStringLiteral("-F"),
                              QStringLiteral("message={\"content\":\"%1\"};type=application/json").arg(text)};
        for (const auto &[path, name] : files)
            arguments << QStringLiteral("-F") << QStringLiteral("file=@%1;filename=%2").arg(path, name);
        arguments << QStringLiteral("https://127.0.0.1:%1/api/v1/share-files?roomId=%2").arg(own.port()).arg(roomId);
        auto curl = std::make_unique<QProcess>();
        curl->start(QStringLiteral("curl"), arguments);
        return curl;
    }

    static QString answerOf(QProcess &curl)
    {
        if (!E2eClient::waitFor([&] { return curl.state() == QProcess::NotRunning; }, waitCeilingMs(130000)))
            return QStringLiteral("no answer");
        return QString::fromLatin1(curl.readAllStandardOutput());
    }

    // The attachments' files (the staging folder's and those set aside apart).
    static QStringList storedFiles(const QString &attachmentsDir)
    {
        QStringList files;
        for (QDirIterator it(attachmentsDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (!path.contains(QStringLiteral("/staging/")) && !path.contains(QStringLiteral("/set-aside/")))
                files.append(path);
        }
        return files;
    }

    static QStringList stagedFiles(const QString &attachmentsDir)
    {
        return QDir(attachmentsDir + QStringLiteral("/staging")).entryList(QDir::Files | QDir::Hidden);
    }

    // Where the storage keeps an attachment's file: the SHA-1 of the id's 8 little-endian bytes, in two levels.
    static QString layoutPath(const QString &attachmentsDir, qint64 attachmentId)
    {
        uchar bytes[8];
        qToLittleEndian<qint64>(attachmentId, bytes);
        const QString hex = QString::fromLatin1(
            QCryptographicHash::hash(QByteArrayView(bytes, sizeof(bytes)), QCryptographicHash::Sha1).toHex());
        return attachmentsDir + QLatin1Char('/') + hex.left(2) + QLatin1Char('/') + hex.mid(2, 2) + QLatin1Char('/')
            + hex.mid(4);
    }

    static bool plant(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    QTemporaryDir m_uploadDir;
};

// Killed while it copies a large upload: nothing is left at an attachment id, the restart clears the copy and a
// claimed copy whose row never came, sets aside the files an earlier run left at ids without a row, says so in one
// line, and the next uploads (which get those ids) are stored.
TEST_F(E2eWebUploadStagingTest, AServerKilledDuringAnUploadsCopyServesUploadsAfterItsRestart)
{
    OwnServer own;
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    qint64 roomId = 0;
    {
        const auto admin = own.loginAsAdmin();
        roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Drawings"), {});
        ASSERT_GT(roomId, 0);
    }
    const QString large = makeFile(QStringLiteral("large.bin"), 192 * kMiB);
    const auto curl =
        startShare(own, roomId, QStringLiteral("the large drawing"), {{large, QStringLiteral("large.bin")}});
    // The copy is under way once a file under the attachments folder has bytes.
    const QString staging = own.attachmentsDir() + QStringLiteral("/staging");
    ASSERT_TRUE(E2eClient::waitFor(
        [&] {
            for (QDirIterator it(own.attachmentsDir(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
                if (it.nextFileInfo().size() > 0)
                    return true;
            }
            return false;
        },
        waitCeilingMs(60000)))
        << own.output().toStdString();
    own.kill();
    curl->waitForFinished(waitCeilingMs(10000));
    EXPECT_TRUE(storedFiles(own.attachmentsDir()).isEmpty())
        << "a file at an id: " << storedFiles(own.attachmentsDir()).join(u' ').toStdString();

    // What an earlier run could have left: a file at each of the next ids without a row, and a claimed copy.
    for (qint64 attachmentId = 1; attachmentId <= 3; ++attachmentId)
        ASSERT_TRUE(plant(layoutPath(own.attachmentsDir(), attachmentId), QByteArray(4096, 'p')));
    ASSERT_TRUE(plant(staging + QStringLiteral("/77"), QByteArray(4096, 'c')));

    ASSERT_TRUE(own.start()) << own.output().toStdString();
    EXPECT_TRUE(E2eClient::waitFor(
        [&] { return own.output().contains(QStringLiteral("Attachment files left by the previous run:")); },
        waitCeilingMs(20000)))
        << own.output().toStdString();
    const QStringList lines =
        own.output().split(QLatin1Char('\n')).filter(QStringLiteral("Attachment files left by the previous run:"));
    EXPECT_EQ(lines.size(), 1);
    if (!lines.isEmpty()) {
        EXPECT_TRUE(lines.first().contains(QStringLiteral(" 0 uploaded file(s) put in place, 0 kept in staging until "
                                                          "they can be, 2 unfinished upload copy(ies) removed, 3 "
                                                          "file(s) of 12288 bytes that no attachment names set aside "
                                                          "in ")))
            << lines.first().toStdString();
    }
    EXPECT_TRUE(stagedFiles(own.attachmentsDir()).isEmpty());
    EXPECT_TRUE(storedFiles(own.attachmentsDir()).isEmpty());

    // The next uploads are given the ids the files were left at.
    const QString small = makeFile(QStringLiteral("small.bin"), 2 * kMiB);
    for (int round = 0; round < 2; ++round) {
        const QString text = QStringLiteral("the small drawing %1").arg(round);
        const auto again = startShare(own, roomId, text, {{small, QStringLiteral("small.bin")}});
        EXPECT_EQ(answerOf(*again), QStringLiteral("200")) << own.output().right(3000).toStdString();
        const auto admin = own.loginAsAdmin();
        EXPECT_TRUE(E2eFixture::roomTexts(*admin, roomId).contains(text));
    }
    EXPECT_EQ(storedFiles(own.attachmentsDir()).size(), 2);
    EXPECT_TRUE(stagedFiles(own.attachmentsDir()).isEmpty());
}

// A second file whose name is refused: 400, and nothing of the request is stored or heard of.
TEST_F(E2eWebUploadStagingTest, AMultiFileUploadWithARefusedSecondNameStoresNothing)
{
    OwnServer own;
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    const auto admin = own.loginAsAdmin();
    const auto mate = own.loginAsAdmin();
    const qint64 roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Invoices"), {});
    ASSERT_GT(roomId, 0);
    const QString file = makeFile(QStringLiteral("invoice.pdf"), kMiB);
    const QString text = QStringLiteral("two invoices");
    // The second name hides its real ending behind a right-to-left override.
    const auto curl = startShare(
        own, roomId, text, {{file, QStringLiteral("invoice.pdf")}, {file, QString::fromUtf8("invoice\u202Efdp.exe")}});
    EXPECT_EQ(answerOf(*curl), QStringLiteral("400"));
    EXPECT_FALSE(E2eFixture::roomTexts(*admin, roomId).contains(text));
    ASSERT_TRUE(mate->roundTrip());
    EXPECT_TRUE(mate->received<TextMessageCreatedEvent>([roomId](const TextMessageCreatedEvent &event) {
                        return event.textMessage().roomId() == roomId;
                    })
                    .isEmpty())
        << mate->describeReceived();
    EXPECT_TRUE(storedFiles(own.attachmentsDir()).isEmpty());
    EXPECT_TRUE(stagedFiles(own.attachmentsDir()).isEmpty());
}

// Two uploads at once on a disk with room for one of them: each answer tells the truth about its message (200, or 202
// for a file stored but not ready, only for a message that is on the page with its file), and at least one is
// refused for the full disk.
TEST_F(E2eWebUploadStagingTest, TwoUploadsOnAFullDiskAreNeverAnsweredOkForAMessageThatIsNotStored)
{
    SmallFileSystem disk(QStringLiteral("48m"));
    if (!disk.isMounted())
        GTEST_SKIP() << "a small file system cannot be mounted here (the tests need root for it)";
    OwnServer own(disk.path() + QStringLiteral("/storage"));
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    const auto admin = own.loginAsAdmin();
    const qint64 roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Reports"), {});
    ASSERT_GT(roomId, 0);
    const QString file = makeFile(QStringLiteral("figures.bin"), 8 * kMiB);
    ASSERT_TRUE(disk.fill(12 * kMiB));

    const QStringList texts{QStringLiteral("the first report"), QStringLiteral("the second report")};
    std::vector<std::unique_ptr<QProcess>> uploads;
    for (const QString &text : texts)
        uploads.push_back(startShare(own, roomId, text, {{file, QStringLiteral("figures.bin")}}));
    QStringList answers;
    for (const auto &upload : uploads)
        answers.append(answerOf(*upload));
    const QStringList stored = E2eFixture::roomTexts(*admin, roomId);
    int okCount = 0;
    for (int index = 0; index < texts.size(); ++index) {
        SCOPED_TRACE(texts.at(index).toStdString());
        const bool isStored = answers.at(index) == QStringLiteral("200") || answers.at(index) == QStringLiteral("202");
        EXPECT_TRUE(isStored || answers.at(index) == QStringLiteral("507")
                    || answers.at(index) == QStringLiteral("503"))
            << answers.at(index).toStdString();
        EXPECT_EQ(stored.contains(texts.at(index)), isStored) << answers.join(u' ').toStdString();
        okCount += isStored ? 1 : 0;
    }
    EXPECT_TRUE(answers.contains(QStringLiteral("507"))) << answers.join(u' ').toStdString();
    EXPECT_EQ(storedFiles(own.attachmentsDir()).size(), okCount);
    EXPECT_TRUE(stagedFiles(own.attachmentsDir()).isEmpty());
}

} // namespace e2e_web_upload_staging
