// End to end: a damaged database file is never written. A page of it that holds no b-tree any more stops the
// server with exit code 1 and a line that names the file and says to restore it from a copy, whether the damage is
// found at start or met while the server runs; the file stays byte for byte as the damage left it.
#include "e2e_fixture.h"

#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "database_lock.h"
#include "test_timing.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <csignal>

using namespace client_server_protocol;

namespace {

// A room of bob's and alice's with enough long messages that the messages' table spans many pages. The suite's server
// makes them and is stopped; each test starts a server of its own on a copy of that storage, damaged its own way.
class E2eDamagedDatabaseTest : public E2eFixture
{
public:
    static void SetUpTestSuite()
    {
        E2eFixture::SetUpTestSuite();
        // A server that did not start fails every test in its set-up.
        if (password(QStringLiteral("bob")).isEmpty())
            return;
        {
            auto bob = loginAs(QStringLiteral("bob"));
            auto alice = loginAs(QStringLiteral("alice"));
            s_roomId = createPublicRoom(*bob, QStringLiteral("Archive"), {alice->userId()});
            ASSERT_GT(s_roomId, 0);
            for (int i = 0; i < 60; ++i) {
                E2eClient &author = i % 2 == 0 ? *bob : *alice;
                ASSERT_GT(send(author, QStringLiteral("%1 ").arg(i) + QString(1500, QLatin1Char('m'))), 0);
            }
        }
        stopServer();
    }

protected:
    void SetUp() override
    {
        E2eFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(storageCopy()));
        ASSERT_TRUE(QFile::copy(DatabaseLock::databaseFilePath(storage()), database()));
    }

    // The id of the message the client created in the room; -1 when none came.
    static qint64 send(E2eClient &client, const QString &text)
    {
        const auto response = client.call<CreateTextMessageResponse>(
            CreateTextMessageRequest(client.nextRequestId(), s_roomId, 0, TextMessageType::Regular,
                                     TextMarkupType::TextPlain, text, QByteArray()));
        return response && response->error().errorCode() == 0 ? response->createdTextMessageId() : -1;
    }

    QString storageCopy() const { return m_dir.filePath(QStringLiteral("storage")); }
    QString database() const { return DatabaseLock::databaseFilePath(storageCopy()); }

    // The pages of a table or an index of the copy, in file order, as SQLite's page statistics list them.
    QList<int> pagesOf(const QString &name, const QString &pageType) const
    {
        QList<int> pages;
        const QString listed = sqlite3(database(), QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND "
                                                                  "pagetype = '%2' ORDER BY pageno")
                                                       .arg(name, pageType));
        for (const QString &page : listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            pages.append(page.toInt());
        return pages;
    }

    // 4 KiB of random bytes over the page, as a failing disk or a stray write leaves it.
    void damagePage(int page) const
    {
        const qint64 pageSize = sqlite3(database(), QStringLiteral("PRAGMA page_size")).toLongLong();
        ASSERT_EQ(pageSize, 4096);
        QByteArray junk(4096, Qt::Uninitialized);
        QRandomGenerator random(49);
        random.fillRange(reinterpret_cast<quint32 *>(junk.data()), junk.size() / 4);
        QFile file(database());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((page - 1) * pageSize));
        ASSERT_EQ(file.write(junk), junk.size());
    }

    QByteArray checksum(const QString &suffix = QString()) const
    {
        QFile file(database() + suffix);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    }

    std::unique_ptr<ServerProcess> startServer(quint16 port) const
    {
        return std::make_unique<ServerProcess>(QStringList {QStringLiteral("--listen"),
                                                            QStringLiteral("127.0.0.1:%1").arg(port),
                                                            QStringLiteral("--storage-dir"), storageCopy()}
                                               + testCertificateArguments());
    }

    // The end of a server that met the damage: exit code 1, the line for the person, no sanitizer report.
    void expectStoppedOnDamage(ServerProcess &server) const
    {
        const ProcessResult result = server.waitForEnd(60000);
        EXPECT_FALSE(result.crashed);
        EXPECT_EQ(result.exitCode, 1) << result.output().right(8000).toStdString();
        EXPECT_TRUE(result.standardError.contains(
            QStringLiteral("The database file \"%1\" is damaged: the server stops and leaves it as it is. Move it "
                           "aside together with its log files \"%1-wal\" and \"%1-shm\" beside it, restore it from a "
                           "copy, then start the server again.")
                .arg(database())))
            << result.standardError.right(8000).toStdString();
        EXPECT_FALSE(result.standardError.contains(QStringLiteral("Sanitizer")))
            << result.standardError.right(8000).toStdString();
    }

    static qint64 s_roomId;
    QTemporaryDir m_dir;
};

qint64 E2eDamagedDatabaseTest::s_roomId = -1;

TEST_F(E2eDamagedDatabaseTest, ADamagedPageFoundAtStartKeepsTheServerFromServing)
{
    const QList<int> leaves = pagesOf(QStringLiteral("TEXT_MESSAGE"), QStringLiteral("leaf"));
    ASSERT_GE(leaves.size(), 10);
    const int damaged = leaves.at(leaves.size() / 2);
    damagePage(damaged);
    const QByteArray damagedChecksum = checksum();

    const auto server = startServer(freeLocalPort());
    expectStoppedOnDamage(*server);
    const QString output = server->output();
    EXPECT_TRUE(output.contains(QStringLiteral("The quick check of the database found: ")))
        << output.right(8000).toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Page %1: ").arg(damaged))) << output.right(8000).toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Listening on")));
    EXPECT_EQ(checksum(), damagedChecksum);
}

// A kill leaves the log beside the file; a damaged page found by the next start's quick check leaves both as they
// were: the log is not played into the damaged file.
TEST_F(E2eDamagedDatabaseTest, ADamagedFileFoundAtStartKeepsTheLogAKillLeftBesideIt)
{
    // The pages are listed while the file is alone: a look at it with a log beside would copy the log into it.
    const QList<int> leaves = pagesOf(QStringLiteral("TEXT_MESSAGE"), QStringLiteral("leaf"));
    ASSERT_GE(leaves.size(), 10);
    const quint16 port = freeLocalPort();
    {
        const auto server = startServer(port);
        ASSERT_TRUE(waitForTls(port, *server)) << server->output().toStdString();
        E2eClient bob(port);
        ASSERT_TRUE(bob.waitForEncrypted());
        ASSERT_TRUE(bob.handshake());
        ASSERT_EQ(bob.login(QStringLiteral("bob"), password(QStringLiteral("bob"))).status(),
                  LoginResponseStatus::Success);
        ASSERT_TRUE(bob.roundTrip());
        server->stop(SIGKILL);
    }
    const QString log = database() + QStringLiteral("-wal");
    ASSERT_GT(QFileInfo(log).size(), 0) << "the kill left no log";
    damagePage(leaves.at(leaves.size() / 2));
    const QByteArray damagedChecksum = checksum();
    const QByteArray logChecksum = checksum(QStringLiteral("-wal"));

    const auto server = startServer(freeLocalPort());
    expectStoppedOnDamage(*server);
    EXPECT_EQ(checksum(), damagedChecksum);
    EXPECT_EQ(checksum(QStringLiteral("-wal")), logChecksum);
}

// The start reads no page of the index of messages by author: damaged once the server runs, it is met first by the
// write of a new message, inside the transaction of that request.
TEST_F(E2eDamagedDatabaseTest, ADamagedPageMetWhileRunningEndsTheServerBeforeAnythingMoreIsWritten)
{
    const quint16 port = freeLocalPort();
    const auto server = startServer(port);
    ASSERT_TRUE(waitForTls(port, *server)) << server->output().toStdString();
    ASSERT_TRUE(server->waitForOutput(QStringLiteral("Room caches warm:"), waitCeilingMs(60000)));
    E2eClient bob(port);
    ASSERT_TRUE(bob.waitForEncrypted());
    ASSERT_TRUE(bob.handshake());
    ASSERT_EQ(bob.login(QStringLiteral("bob"), password(QStringLiteral("bob"))).status(), LoginResponseStatus::Success);
    ASSERT_TRUE(bob.roundTrip());

    const QList<int> indexPages = pagesOf(QStringLiteral("IDX_TEXT_MESSAGE_USER_ID"), QStringLiteral("leaf"));
    ASSERT_FALSE(indexPages.isEmpty());
    // What the log holds (the login's writes) is copied into the file first, as the server's own checkpoint would
    // at any moment: the checksum below is then of the file the server meets.
    ASSERT_EQ(sqlite3(database(), QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")).section(QLatin1Char('|'), 0, 0),
              QStringLiteral("0"));
    damagePage(indexPages.last());
    const QByteArray damagedChecksum = checksum();

    // No answer comes: the server ends at the write.
    EXPECT_EQ(send(bob, QStringLiteral("Lost in the damage")), -1);
    expectStoppedOnDamage(*server);
    EXPECT_EQ(checksum(), damagedChecksum);
}

} // namespace
