// End to end, as an operator restoring a backup would: the attachments folder copied back first, the server started
// before the database file is in place. The start that makes a new database leaves every file it finds, and the
// run's new attachments set aside the files at their ids instead of writing over them.
#include "e2e_client.h"
#include "e2e_fixture.h"
#include "e2e_post_file.h"
#include "own_server.h"
#include "test_timing.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace e2e_restore_order {
namespace {

bool plant(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What every file in the folder holds.
QByteArrayList contentsIn(const QString &folder)
{
    QByteArrayList contents;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        contents.append(contentOf(it.next()));
    return contents;
}

TEST(E2eRestoreOrderTest, AStartThatMakesItsDatabaseKeepsTheFilesRestoredAheadOfIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString storage = dir.filePath(QStringLiteral("storage"));
    // An attachment's file and its thumbnail in the storage's own form, and a web upload's claimed copy.
    const QString file = storage + QStringLiteral("/attachments/3d/a8/9ee273be13437e7ecf760f3fbd4dc0e8d1fe");
    const QString thumbnail = file + QStringLiteral("_thumb.png");
    const QString claimed = storage + QStringLiteral("/attachments/staging/5");
    ASSERT_TRUE(plant(file, "the figures"));
    ASSERT_TRUE(plant(thumbnail, "their picture"));
    ASSERT_TRUE(plant(claimed, "the drawing"));

    OwnServer server(storage);
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    EXPECT_TRUE(E2eClient::waitFor(
        [&] { return server.output().contains(QStringLiteral("The database was made by this start, yet")); },
        waitCeilingMs(20000)))
        << server.output().toStdString();
    EXPECT_EQ(contentOf(file), "the figures");
    EXPECT_EQ(contentOf(thumbnail), "their picture");
    EXPECT_EQ(contentOf(claimed), "the drawing");

    // Run on the database it made, the server's first attachment takes the id of the restored file: its upload is
    // stored, and the restored files at that id are set aside, not written over.
    {
        const auto admin = server.loginAsAdmin();
        ASSERT_NE(admin, nullptr);
        const qint64 roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Finance"), {});
        ASSERT_GT(roomId, 0);
        ASSERT_EQ(e2e_post_file::postFile(*admin, roomId, "the new figures"), 1);
    }
    ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();
    EXPECT_EQ(contentOf(file), "the new figures");
    const QByteArrayList setAside = contentsIn(storage + QStringLiteral("/attachments/set-aside"));
    EXPECT_TRUE(setAside.contains("the figures")) << server.lastOutput().toStdString();
    EXPECT_TRUE(setAside.contains("their picture"));
    EXPECT_EQ(contentOf(claimed), "the drawing");
    EXPECT_FALSE(server.lastOutput().contains(QStringLiteral("Attachment files left by the previous run")))
        << server.lastOutput().toStdString();
}

// The database file there but empty (touched ahead of the copy, or a copy that never got going): no row names the
// restored files, and the start that fills the file leaves them where they are.
TEST(E2eRestoreOrderTest, AStartOnAnEmptyDatabaseFileKeepsTheFilesRestoredAheadOfIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString storage = dir.filePath(QStringLiteral("storage"));
    const QString file = storage + QStringLiteral("/attachments/3d/a8/9ee273be13437e7ecf760f3fbd4dc0e8d1fe");
    ASSERT_TRUE(plant(file, "the figures"));
    ASSERT_TRUE(plant(storage + QStringLiteral("/zuredu_dovado_database_v9.db"), QByteArray()));

    OwnServer server(storage);
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    // The start's look at the attachments folder is over either way.
    EXPECT_TRUE(E2eClient::waitFor(
        [&] {
            return server.output().contains(QStringLiteral("The database was made by this start, yet"))
                || server.output().contains(QStringLiteral("Attachment files left by the previous run"));
        },
        waitCeilingMs(20000)))
        << server.output().toStdString();
    ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();
    EXPECT_EQ(contentOf(file), "the figures") << server.lastOutput().toStdString();
}

// The test's own server loses its first port (taken here, as another test's server may take it) and starts again on
// another: the start that goes on is still the one that makes the database, with no file, or with an empty one, in
// the storage, and it leaves the restored file where it is.
TEST(E2eRestoreOrderTest, AStartThatLosesItsPortFirstStillMakesItsDatabase)
{
    for (const bool withEmptyFile : {false, true}) {
        SCOPED_TRACE(withEmptyFile ? "an empty database file" : "no database file");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString storage = dir.filePath(QStringLiteral("storage"));
        const QString file = storage + QStringLiteral("/attachments/3d/a8/9ee273be13437e7ecf760f3fbd4dc0e8d1fe");
        ASSERT_TRUE(plant(file, "the figures"));
        OwnServer server(storage);
        if (withEmptyFile) {
            ASSERT_TRUE(plant(server.database(), QByteArray()));
        }
        QTcpServer taken;
        ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, server.port()));

        ASSERT_TRUE(server.start()) << server.output().toStdString();
        EXPECT_NE(server.port(), taken.serverPort());
        EXPECT_TRUE(E2eClient::waitFor(
            [&] { return server.output().contains(QStringLiteral("The database was made by this start, yet")); },
            waitCeilingMs(20000)))
            << server.output().toStdString();
        ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();
        EXPECT_EQ(contentOf(file), "the figures") << server.lastOutput().toStdString();
    }
}

} // namespace
} // namespace e2e_restore_order
