// End to end, as an operator restoring a backup would: the attachments folder copied back first, the server started
// before the database file is in place, or uploads landing between the two copies of a backup. The start that makes
// a new database leaves every file it finds, a new attachment takes no id whose files lie in place or set aside, and
// no row brings another upload's bytes.
#include "e2e_client.h"
#include "e2e_fixture.h"
#include "e2e_post_file.h"
#include "own_server.h"
#include "test_timing.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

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

// The files of the stopped server's storage folder moved or copied as an operator would, with the shell's tools.
bool shell(const QString &command)
{
    return QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), command}) == 0;
}

// The administrator's web download of the attachment's file: its status and what it brought.
std::pair<int, QByteArray> webDownload(OwnServer &server, qint64 attachmentId)
{
    QTemporaryDir dir;
    const QString body = dir.filePath(QStringLiteral("body"));
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sk"), QStringLiteral("--max-time"), QString::number(waitCeilingMs(30000) / 1000),
                QStringLiteral("-u"), QStringLiteral("admin:") + server.adminPassword(), QStringLiteral("-o"), body,
                QStringLiteral("-w"), QStringLiteral("%{http_code}"),
                QStringLiteral("https://127.0.0.1:%1/api/v1/attachments/%2/figures.csv")
                    .arg(server.port())
                    .arg(attachmentId)});
    if (!curl.waitForFinished(waitCeilingMs(40000)))
        return {0, QByteArray()};
    return {curl.readAllStandardOutput().toInt(), contentOf(body)};
}

// Every row's download brings its own bytes, or is refused with 409; one line a row that brings anything else.
QString rowsServingOthers(OwnServer &server, const std::map<qint64, QByteArray> &rows)
{
    QString wrong;
    for (const auto &[attachmentId, content] : rows) {
        const auto [status, body] = webDownload(server, attachmentId);
        if (status == 409 || (status == 200 && body == content))
            continue;
        wrong += QStringLiteral("row %1 (%2 bytes): %3 with %4 bytes%5\n")
                     .arg(attachmentId)
                     .arg(content.size())
                     .arg(status)
                     .arg(body.size())
                     .arg(status == 200 ? QStringLiteral(", not its own") : QString());
    }
    return wrong;
}

// Messages with files of the given bytes in a room, by the administrator, a new room when roomId is 0: the
// attachments' ids in their order.
QList<qint64> postFiles(OwnServer &server, qint64 roomId, const QByteArrayList &contents)
{
    QList<qint64> ids;
    const auto admin = server.loginAsAdmin();
    if (!admin)
        return ids;
    if (roomId == 0)
        roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Finance"), {});
    for (const QByteArray &content : contents)
        ids.append(e2e_post_file::postFile(*admin, roomId, content));
    return ids;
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

    // Run on the database it made, the server's first attachment takes no id whose files lie there: its upload is
    // stored at the next free id, and the restored files stay where they are.
    {
        const auto admin = server.loginAsAdmin();
        ASSERT_NE(admin, nullptr);
        const qint64 roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Finance"), {});
        ASSERT_GT(roomId, 0);
        ASSERT_EQ(e2e_post_file::postFile(*admin, roomId, "the new figures"), 2);
    }
    ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();
    EXPECT_EQ(contentOf(file), "the figures");
    EXPECT_EQ(contentOf(thumbnail), "their picture");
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

namespace e2e_restore_order {
namespace {

// README's backup of a server with files 1 to 5: the database copied first; two more files (6 and 7) are uploaded
// before the folder is copied. The restore sets 6 and 7 aside, and the restored run's two uploads do not take their
// ids. With the later database put back and the set-aside files put back where they were, every row brings its own
// bytes or is refused; none brings another upload's.
TEST(E2eRestoreOrderTest, UploadsBetweenTheTwoCopiesKeepTheirIdsThroughARestoreAndAPutBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString storage = dir.filePath(QStringLiteral("storage"));
    const QString backup = dir.filePath(QStringLiteral("backup"));
    OwnServer server(storage);
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    std::map<qint64, QByteArray> rows;
    QByteArrayList first;
    for (int i = 1; i <= 5; ++i)
        first.append(QByteArray(1000 * i, char('a' + i)));
    const QList<qint64> firstIds = postFiles(server, 0, first);
    ASSERT_EQ(firstIds, (QList<qint64>{1, 2, 3, 4, 5}));
    ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();
    ASSERT_TRUE(shell(QStringLiteral("mkdir '%1' && cp '%2' '%1/'").arg(backup, server.database())));
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    const QList<qint64> between = postFiles(server, 1, {QByteArray(6000, 'x'), QByteArray(7000, 'x')});
    ASSERT_EQ(between, (QList<qint64>{6, 7}));
    ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();
    ASSERT_TRUE(shell(QStringLiteral("cp -r '%1/attachments' '%2/'").arg(storage, backup)));

    // The restore: the database and the folder moved aside, the backup's put in their place.
    ASSERT_TRUE(shell(QStringLiteral("cd '%1' && mv zuredu_dovado_database_v9.db later.db && mv attachments "
                                     "attachments.later && cp '%2/zuredu_dovado_database_v9.db' . && cp -r "
                                     "'%2/attachments' . && rm -f zuredu_dovado_database_v9.db-wal "
                                     "zuredu_dovado_database_v9.db-shm")
                          .arg(storage, backup)));
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    const QList<qint64> restoredRun = postFiles(server, 1, {QByteArray(6000, 'y'), QByteArray(7000, 'z')});
    ASSERT_EQ(restoredRun.size(), 2);
    EXPECT_FALSE(restoredRun.contains(6) || restoredRun.contains(7)) << restoredRun.first() << restoredRun.last();
    ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();

    // The later database put back, and what the restore set aside put back where it was (never over a file).
    ASSERT_TRUE(
        shell(QStringLiteral("cd '%1' && mv later.db zuredu_dovado_database_v9.db && cd attachments/set-aside "
                             "&& for f in */*/*/*; do t=\"../${f#*/}\"; [ -e \"$t\" ] || mv \"$f\" \"$t\"; done")
                  .arg(storage)));
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    for (int i = 0; i < 5; ++i)
        rows[firstIds.at(i)] = first.at(i);
    rows[6] = QByteArray(6000, 'x');
    rows[7] = QByteArray(7000, 'x');
    EXPECT_EQ(rowsServingOthers(server, rows), QString()) << server.output().toStdString();
    // Put back, it is served once its bytes are found to be its row's.
    EXPECT_TRUE(E2eClient::waitFor([&] { return webDownload(server, 6).first == 200; }, waitCeilingMs(20000)))
        << server.output().toStdString();
    // A new upload on the later database takes no id whose file was set aside.
    const QList<qint64> later = postFiles(server, 1, {QByteArray(100, 'n')});
    ASSERT_EQ(later.size(), 1);
    EXPECT_FALSE(restoredRun.contains(later.first())) << later.first();
    EXPECT_TRUE(server.stop()) << server.lastOutput().toStdString();
}

// The files restored and the server started before the database is back: the run makes a database and its upload
// takes no id of a restored file; with the backup's database back, row 1 brings its own 1,000 bytes. The restored
// administrator's password file is kept aside by the start that made its own.
TEST(E2eRestoreOrderTest, AnUploadOfARunBeforeTheDatabaseIsBackTakesNoRestoredFilesId)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString storage = dir.filePath(QStringLiteral("storage"));
    OwnServer server(storage);
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    std::map<qint64, QByteArray> rows;
    QByteArrayList first;
    for (int i = 1; i <= 5; ++i)
        first.append(QByteArray(1000 * i, char('a' + i)));
    const QList<qint64> ids = postFiles(server, 0, first);
    ASSERT_EQ(ids, (QList<qint64>{1, 2, 3, 4, 5}));
    for (int i = 0; i < 5; ++i)
        rows[ids.at(i)] = first.at(i);
    ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();
    const QString restoredPassword = server.adminPassword();

    ASSERT_TRUE(shell(QStringLiteral("cd '%1' && mv zuredu_dovado_database_v9.db ../backup.db").arg(storage)));
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    const QString passwordFile = storage + QStringLiteral("/initial-admin-password");
    ASSERT_TRUE(E2eClient::waitFor(
        [&] {
            return contentOf(passwordFile).trimmed() != restoredPassword.toUtf8()
                && !contentOf(passwordFile).startsWith("<missing>");
        },
        waitCeilingMs(20000)))
        << server.output().toStdString();
    server.setAdminPassword(QString::fromUtf8(contentOf(passwordFile).trimmed()));
    const QList<qint64> madeNowRun = postFiles(server, 0, {QByteArray(5000, 'w')});
    ASSERT_EQ(madeNowRun.size(), 1);
    EXPECT_FALSE(rows.count(madeNowRun.first())) << madeNowRun.first();
    ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();
    const QStringList kept = QDir(storage).entryList({QStringLiteral("initial-admin-password.*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << QDir(storage).entryList().join(u' ').toStdString();
    EXPECT_EQ(contentOf(storage + QLatin1Char('/') + kept.first()).trimmed(), restoredPassword.toUtf8());

    ASSERT_TRUE(
        shell(QStringLiteral("cd '%1' && rm -f zuredu_dovado_database_v9.db-wal zuredu_dovado_database_v9.db-shm "
                             "&& mv ../backup.db zuredu_dovado_database_v9.db")
                  .arg(storage)));
    server.setAdminPassword(restoredPassword);
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    EXPECT_EQ(rowsServingOthers(server, rows), QString()) << server.output().toStdString();
    EXPECT_EQ(webDownload(server, 1), std::make_pair(200, rows[1]));
    EXPECT_TRUE(server.stop()) << server.lastOutput().toStdString();
}

} // namespace
} // namespace e2e_restore_order

namespace e2e_restore_order {
namespace {

// A restore whose folder copy lacks a file (its message deleted between the two copies) and holds another upload's
// file of another size at a row's place, with what earlier starts set aside still there: the start names both rows
// and counts the set-aside files in its one line, and neither row is served.
TEST(E2eRestoreOrderTest, ReadyRowsWhoseFileIsMissingOrNotTheirsAreNamedAndNotServed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString storage = dir.filePath(QStringLiteral("storage"));
    OwnServer server(storage);
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    const QList<qint64> ids = postFiles(server, 0, {"first", "second", "third"});
    ASSERT_EQ(ids, (QList<qint64>{1, 2, 3}));
    ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();
    // The files of rows 1 and 2 by their paths: the one that differs from the others' is row 2's.
    QStringList files;
    for (QDirIterator it(server.attachmentsDir(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files.append(it.next());
    ASSERT_EQ(files.size(), 3);
    QString first;
    QString second;
    for (const QString &file : std::as_const(files)) {
        if (contentOf(file) == "first")
            first = file;
        else if (contentOf(file) == "second")
            second = file;
    }
    ASSERT_TRUE(QFile::remove(first));
    ASSERT_TRUE(plant(second, "another upload's bytes"));
    ASSERT_TRUE(
        plant(server.attachmentsDir() + QStringLiteral("/set-aside/2026-01-01T00-00-00.000Z/ab/cd/e1"), "12345"));
    ASSERT_TRUE(plant(server.attachmentsDir() + QStringLiteral("/set-aside/2026-01-02T00-00-00.000Z/ab/cd/e2"), "678"));

    ASSERT_TRUE(server.start()) << server.output().toStdString();
    QString line;
    EXPECT_TRUE(E2eClient::waitFor(
        [&] {
            line = server.output()
                       .split(QLatin1Char('\n'))
                       .filter(QStringLiteral("Attachment files left by the previous run"))
                       .join(QLatin1Char('\n'));
            return !line.isEmpty();
        },
        waitCeilingMs(20000)))
        << server.output().toStdString();
    EXPECT_TRUE(
        line.contains(QStringLiteral("1 whose file is missing (ids 1), 1 whose file is not of their size (ids 2)")))
        << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("the set-aside folders of earlier starts hold 2 file(s) of 8 bytes")))
        << line.toStdString();
    EXPECT_EQ(webDownload(server, 1).first, 404);
    EXPECT_EQ(webDownload(server, 2).first, 409);
    EXPECT_EQ(webDownload(server, 3), std::make_pair(200, QByteArray("third")));
    EXPECT_TRUE(server.stop()) << server.lastOutput().toStdString();
}

} // namespace
} // namespace e2e_restore_order

namespace e2e_restore_order {
namespace {

// A restore sets aside the files of rows 2 and 3, which its database does not have; with the later database back,
// row 2's own file is put back and another file of row 3's size lies at row 3's place. Each start after that serves
// row 2 once its bytes match its checksum and never serves row 3's other bytes.
TEST(E2eRestoreOrderTest, AFilePutBackFromSetAsideIsServedOnlyOnceItsBytesMatchItsRow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString storage = dir.filePath(QStringLiteral("storage"));
    OwnServer server(storage);
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    ASSERT_EQ(postFiles(server, 0, {"aaaaa"}), QList<qint64>{1});
    ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();
    ASSERT_TRUE(shell(QStringLiteral("cp '%1' '%2/backup.db'").arg(server.database(), storage)));
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    ASSERT_EQ(postFiles(server, 1, {"bbbbb", "ccccc"}), (QList<qint64>{2, 3}));
    ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();

    // The restored database, which has row 1 only: the start sets the files of rows 2 and 3 aside.
    ASSERT_TRUE(shell(QStringLiteral("cd '%1' && mv zuredu_dovado_database_v9.db later.db && mv backup.db "
                                     "zuredu_dovado_database_v9.db && rm -f zuredu_dovado_database_v9.db-wal "
                                     "zuredu_dovado_database_v9.db-shm")
                          .arg(storage)));
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    EXPECT_TRUE(E2eClient::waitFor(
        [&] { return server.output().contains(QStringLiteral("2 file(s) of 10 bytes that no attachment names")); },
        waitCeilingMs(20000)))
        << server.output().toStdString();
    ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();

    // The later database back; row 2's file put back, and five other bytes at row 3's place.
    const QString attachments = server.attachmentsDir();
    ASSERT_TRUE(shell(QStringLiteral("cd '%1' && mv later.db zuredu_dovado_database_v9.db && cd attachments && "
                                     "mv set-aside/*/%2 %2")
                          .arg(storage, e2e_post_file::attachmentPlace(2))));
    ASSERT_TRUE(plant(attachments + QLatin1Char('/') + e2e_post_file::attachmentPlace(3), "zzzzz"));

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        EXPECT_TRUE(E2eClient::waitFor(
            [&] {
                return server.output().contains(
                    QStringLiteral("The file put back in place for the ready attachment 3 is not its own"));
            },
            waitCeilingMs(20000)))
            << server.output().toStdString();
        EXPECT_TRUE(server.output().contains(QStringLiteral("ready attachment file(s) put back from set-aside")))
            << server.output().toStdString();
        EXPECT_TRUE(E2eClient::waitFor([&] { return webDownload(server, 2).first == 200; }, waitCeilingMs(20000)));
        EXPECT_EQ(webDownload(server, 2), std::make_pair(200, QByteArray("bbbbb")));
        EXPECT_EQ(webDownload(server, 3).first, 409);
        EXPECT_EQ(webDownload(server, 1), std::make_pair(200, QByteArray("aaaaa")));
        ASSERT_TRUE(server.stop()) << server.lastOutput().toStdString();
    }
}

} // namespace
} // namespace e2e_restore_order
