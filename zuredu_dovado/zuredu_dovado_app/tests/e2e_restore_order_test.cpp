// End to end, as an operator restoring a backup would: the attachments folder copied back first, the server started
// before the database file is in place. The start that makes a new database leaves every file it finds.
#include "e2e_client.h"
#include "own_server.h"
#include "test_timing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();
    EXPECT_EQ(contentOf(file), "the figures");
    EXPECT_EQ(contentOf(thumbnail), "their picture");
    EXPECT_EQ(contentOf(claimed), "the drawing");
    EXPECT_FALSE(server.lastOutput().contains(QStringLiteral("Attachment files left by the previous run")))
        << server.lastOutput().toStdString();
}

} // namespace
} // namespace e2e_restore_order
