// End to end: a web page read in the same turn as a write whose commit then fails on a full disk. A message's post
// and a page of the room arrive on two connections while the server is stopped, so that it reads the page behind
// the post's open write; when the disk has no room for the commit, the post is answered as failed, and the page
// must not show the message that was never stored: it is answered as the failure too, or without it.
#include "e2e_client.h"
#include "e2e_fixture.h"
#include "e2e_raw_https_connection.h"
#include "own_server.h"
#include "small_file_system.h"
#include "test_timing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

// Named, not anonymous: the suites are built together in unity files.
namespace e2e_rolled_back_reads {

using e2e_raw_https::Answer;
using e2e_raw_https::RawHttpsConnection;

QStringList pageTexts(const Answer &page)
{
    QStringList texts;
    const QJsonArray messages =
        QJsonDocument::fromJson(page.body).object().value(QStringLiteral("messages")).toArray();
    for (const QJsonValue &message : messages)
        texts.append(message.toObject().value(QStringLiteral("text")).toString());
    return texts;
}

TEST(E2eRolledBackReadsTest, APageReadBehindAWriteThatTheFullDiskRollsBackNeverShowsItsMessage)
{
    SmallFileSystem disk(QStringLiteral("32m"));
    if (!disk.isMounted())
        GTEST_SKIP() << "a small file system cannot be mounted here (the tests need root for it)";
    OwnServer own(disk.path() + QStringLiteral("/storage"));
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    const auto admin = own.loginAsAdmin();
    const qint64 roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Reports"), {});
    ASSERT_GT(roomId, 0);

    const QByteArray authorization =
        "Authorization: Basic " + (QByteArray("admin:") + own.adminPassword().toUtf8()).toBase64() + "\r\n";
    const QByteArray path = "/api/v1/rooms/" + QByteArray::number(roomId) + "/messages";
    const QByteArray getPage = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + authorization + "\r\n";
    const auto post = [&](const QString &text) {
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("content"), text}}).toJson(QJsonDocument::Compact);
        return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + authorization
            + "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };

    // The credentials are checked once, on the pool; the requests below are then taken as soon as they come. Each
    // connection is made when it is used: one made earlier would sit without a request while the check runs, which
    // takes long on a busy machine, and the server closes a connection that sends nothing for a minute.
    RawHttpsConnection one(own.port());
    ASSERT_TRUE(one.waitForEncrypted());
    one.write(post(QStringLiteral("with room on the disk")));
    ASSERT_EQ(one.waitForAnswer().status, 200);
    RawHttpsConnection other(own.port());
    ASSERT_TRUE(other.waitForEncrypted());
    other.write(post(QStringLiteral("with room on the disk")));
    ASSERT_EQ(other.waitForAnswer().status, 200);

    ASSERT_TRUE(disk.fill(0));
    constexpr int kRounds = 200;
    int failedPosts = 0;
    // Pages read behind a write that was then rolled back, and the texts pages showed.
    int pagesOfRolledBackTurns = 0;
    QStringList shown;
    const auto noteShown = [&shown](const Answer &page) {
        for (const QString &text : pageTexts(page)) {
            if (!shown.contains(text))
                shown.append(text);
        }
    };
    for (int round = 0; round < kRounds && pagesOfRolledBackTurns < 4; ++round) {
        const QString text = QStringLiteral("posted on a full disk %1").arg(round);
        // Both requests wait in the system while the server is stopped, so that it takes them in one event, in the
        // order of its connections: the connections take turns to post, and in every other round the post opens
        // the write and the page is read behind it, before the write's commit at the end of the event fails.
        RawHttpsConnection &writer = round % 2 == 0 ? one : other;
        RawHttpsConnection &reader = round % 2 == 0 ? other : one;
        // The server takes turns within one event for a few milliseconds only. A rolled-back write empties the
        // storage's caches, and a post that reads what it needs from the file again takes longer than that under
        // the sanitizers on a busy machine: the page is then taken in the next event, after the failed commit, and
        // the case hardly ever happens. A page read first fills the caches again; it is read after the last
        // round's rollback, so it must not show that round's message either.
        writer.write(getPage);
        const Answer before = writer.waitForAnswer();
        ASSERT_EQ(before.status, 200) << before.describe();
        noteShown(before);
        ASSERT_EQ(::kill(pid_t(own.processId()), SIGSTOP), 0);
        const bool written = writer.writeAll(post(text)) && reader.writeAll(getPage);
        ASSERT_EQ(::kill(pid_t(own.processId()), SIGCONT), 0);
        ASSERT_TRUE(written);
        const Answer posted = writer.waitForAnswer();
        const Answer page = reader.waitForAnswer();
        ASSERT_TRUE(posted.status == 200 || posted.status == 503) << posted.describe();
        ASSERT_TRUE(page.status == 200 || page.status == 503) << page.describe();
        const bool pageShowsIt = page.status == 200 && pageTexts(page).contains(text);
        if (posted.status != 200) {
            ++failedPosts;
            if (pageShowsIt || page.status == 503)
                ++pagesOfRolledBackTurns;
        }
        if (page.status == 200)
            noteShown(page);
    }
    // The disk refused writes, and pages were read behind them: the case happened.
    ASSERT_GT(failedPosts, 0) << own.output().right(4000).toStdString();
    ASSERT_GT(pagesOfRolledBackTurns, 0) << "of " << failedPosts << " failed posts, none had a page read behind it";

    ASSERT_TRUE(disk.release());
    one.write(getPage);
    const Answer stored = one.waitForAnswer();
    ASSERT_EQ(stored.status, 200) << stored.describe();
    const QStringList storedTexts = pageTexts(stored);
    for (const QString &text : shown)
        EXPECT_TRUE(storedTexts.contains(text)) << "a page showed \"" << text.toStdString() << "\", never stored";
}

} // namespace e2e_rolled_back_reads
