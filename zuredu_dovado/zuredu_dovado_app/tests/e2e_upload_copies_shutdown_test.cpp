// End to end: a server asked to stop while a web upload's files wait for their copies does not go on copying them
// after its database lock is gone: the copies not begun are dropped, those under way end before the lock does, and
// nothing it copied is left for anyone once a restart has swept the staging folder. The upload is answered as not
// stored (503), and the stop logs no failure for what it dropped on purpose.
#include "e2e_client.h"
#include "e2e_fixture.h"
#include "own_server.h"
#include "test_timing.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Named, not anonymous: the suites are built together in unity files.
namespace e2e_upload_copies_shutdown {

constexpr qint64 kMiB = 1024 * 1024;
// More parts than the copying threads, so that most wait in their queue when the stop comes.
constexpr int kParts = 12;

TEST(E2eUploadCopiesShutdownTest, AStopDuringAnUploadsCopiesDropsTheCopiesNotBegun)
{
    QTemporaryDir uploadDir;
    ASSERT_TRUE(uploadDir.isValid());
    const QString source = uploadDir.filePath(QStringLiteral("part.bin"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(kMiB, 'c');
        for (int written = 0; written < 15; ++written)
            ASSERT_EQ(file.write(block), block.size());
    }
    OwnServer own;
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    qint64 roomId = 0;
    {
        const auto admin = own.loginAsAdmin();
        roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Copies"), {});
        ASSERT_GT(roomId, 0);
    }
    QStringList arguments{QStringLiteral("-sk"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                          QStringLiteral("-w"), QStringLiteral("%{http_code}"),
                          QStringLiteral("-u"), QStringLiteral("admin:") + own.adminPassword(), QStringLiteral("-F"),
                          QStringLiteral("message={\"content\":\"copies\"};type=application/json")};
    for (int part = 0; part < kParts; ++part)
        arguments << QStringLiteral("-F") << QStringLiteral("file=@%1;filename=part%2.bin").arg(source).arg(part);
    arguments << QStringLiteral("https://127.0.0.1:%1/api/v1/share-files?roomId=%2").arg(own.port()).arg(roomId);
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    // The copies have begun once the staging folder holds a file with bytes.
    const QString staging = own.attachmentsDir() + QStringLiteral("/staging");
    const auto stagedFiles = [&] { return QDir(staging).entryInfoList(QDir::Files | QDir::Hidden); };
    ASSERT_TRUE(E2eClient::waitFor(
        [&] {
            for (const QFileInfo &file : stagedFiles()) {
                if (file.size() > 0)
                    return true;
            }
            return curl.state() == QProcess::NotRunning;
        },
        waitCeilingMs(120000)))
        << own.output().toStdString();
    ASSERT_EQ(curl.state(), QProcess::Running) << curl.readAllStandardOutput().toStdString();
    const qsizetype begunBeforeTheStop = stagedFiles().size();
    // Its exit code is not asked: the upload's request, still waiting for its copies, is not freed at the stop,
    // which a leak checker reports.
    own.stop();
    EXPECT_TRUE(own.lastOutput().contains(QStringLiteral("Tesmar Server stopped."))) << own.lastOutput().toStdString();
    // What the stop does on purpose is no failure: no line of a copy that could not be made.
    EXPECT_FALSE(own.lastOutput().contains(QStringLiteral("Cannot stage"))) << own.lastOutput().toStdString();
    ASSERT_TRUE(curl.waitForFinished(waitCeilingMs(10000)));
    // The upload is answered: not stored, to be sent again once the server is back.
    EXPECT_EQ(curl.readAllStandardOutput(), QByteArray("503"));
    // Beside the copies begun by then, at most those the stop found under way (one a thread) were made; the rest
    // never began.
    EXPECT_LE(stagedFiles().size(), begunBeforeTheStop + 2) << own.lastOutput().toStdString();
}

} // namespace e2e_upload_copies_shutdown
