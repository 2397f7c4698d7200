// Clearing the history of a room of 100,000 messages: the clearing is answered at once, the others are served
// while its rows go, and a kill before they are all gone neither brings a message back nor leaves the rest behind.

#include "e2e_client.h"
#include "e2e_figures.h"
#include "e2e_fixture.h"
#include "e2e_raw_https_connection.h"
#include "own_server.h"
#include "process_helpers.h"
#include "test_timing.h"
#include "tsan_annotations.h"

#include "clear_chat_history_request.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "create_user_request.h"
#include "create_user_response.h"
#include "latest_text_messages_in_room_request.h"
#include "latest_text_messages_in_room_response.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <iostream>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace client_server_protocol;

namespace e2e_large_clearing {

constexpr int kMessages = 100000;
// The clearing's own answer: it stores a mark, whatever the size of the room (46 to 58 s in the sanitizer build
// while it deleted message by message in its turn, and every connection was closed meanwhile).
constexpr qint64 kAnswerBoundMsec = 1000;
// Another user's pings while the rows go, a batch a turn.
constexpr qint64 kPingP99BoundMsec = 250;
// The rule: another user's round trip within 100 ms of his own just before the clearing.
constexpr qint64 kLatencyBoundMsec = 100;

class E2eLargeClearingTest : public ::testing::Test
{
protected:
    // A room of the admin and carol with one message written through the server; the rest are written into the
    // killed server's database as copies of it, ids after its own (every idStep-th id: the others are as another
    // room's messages would leave them).
    void makeLargeRoom(int messages = kMessages, int idStep = 1)
    {
        ASSERT_TRUE(own.start()) << own.output().toStdString();
        {
            const auto admin = own.loginAsAdmin();
            ASSERT_TRUE(admin);
            if (carolId == 0) {
                const auto created = admin->call<CreateUserResponse>(CreateUserRequest(
                    admin->nextRequestId(), QStringLiteral("carol"), kCarolPassword, UserProperties()));
                ASSERT_TRUE(created);
                ASSERT_EQ(created->error().errorCode(), 0) << created->error().errorText().toStdString();
                carolId = created->createdUser().userId();
            }
            roomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Large %1").arg(++rooms), {carolId});
            ASSERT_GT(roomId, 0);
            const auto written = admin->call<CreateTextMessageResponse>(
                CreateTextMessageRequest(admin->nextRequestId(), roomId, 0, TextMessageType::Regular,
                                         TextMarkupType::TextPlain, QStringLiteral("the first"), QByteArray()));
            ASSERT_TRUE(written);
            ASSERT_EQ(written->error().errorCode(), 0);
        }
        // A kill leaves no snapshot of the caches that would not know the copies.
        own.kill();
        ASSERT_EQ(fillRoomWithCopies(own.database(), roomId, messages, idStep), QString::number(messages));
        ASSERT_TRUE(own.start()) << own.output().toStdString();
    }

    // The room's rows still stored, and the clearings not finished.
    QString storedRowsAndMarks() const
    {
        return sqlite3(own.database(),
                       QStringLiteral("SELECT (SELECT COUNT(*) FROM TEXT_MESSAGE WHERE ROOM_ID = %1) || ' ' || "
                                      "(SELECT COUNT(*) FROM CHAT_HISTORY_CLEARING);")
                           .arg(roomId));
    }

    // The clearing of everything written until now, and how long its answer took.
    qint64 clear(E2eClient &client)
    {
        QElapsedTimer answered;
        answered.start();
        const auto cleared = client.call<ClearChatHistoryResponse>(
            ClearChatHistoryRequest(client.nextRequestId(), roomId, 0, TimeRange()));
        EXPECT_TRUE(cleared) << own.output().toStdString();
        if (!cleared)
            return -1;
        EXPECT_EQ(cleared->error().errorCode(), 0) << cleared->error().errorText().toStdString();
        return answered.elapsed();
    }

    int pageSize(E2eClient &client) const
    {
        const auto page = client.call<LatestTextMessagesInRoomResponse>(
            LatestTextMessagesInRoomRequest(client.nextRequestId(), roomId, 0, 1000));
        EXPECT_TRUE(page);
        return page ? int(page->textMessages().textMessages().size()) : -1;
    }

    // The figures of a start and of carol's first reads after it.
    struct FirstReads {
        qint64 startMsec = -1; // until her login is answered
        qint64 pageMsec = -1;
        qint64 listMsec = -1; // her web rooms list
        int pageRows = -1;
        int unread = -1; // the room's unread messages in the list
    };

    // afterStart runs once the server answers, before carol logs in (its time is not counted).
    FirstReads startAndReadFirst(const std::function<void()> &afterStart = {})
    {
        FirstReads figures;
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_TRUE(own.start()) << own.output().toStdString();
        const qint64 started = elapsed.elapsed();
        if (afterStart)
            afterStart();
        elapsed.restart();
        E2eClient carol(own.port());
        if (!carol.waitForEncrypted() || !carol.handshake()
            || carol.login(QStringLiteral("carol"), kCarolPassword).status() != LoginResponseStatus::Success) {
            ADD_FAILURE() << "carol could not log in";
            return figures;
        }
        figures.startMsec = started + elapsed.elapsed();
        elapsed.restart();
        figures.pageRows = pageSize(carol);
        figures.pageMsec = elapsed.elapsed();
        e2e_raw_https::RawHttpsConnection web(own.port());
        EXPECT_TRUE(web.waitForEncrypted());
        elapsed.restart();
        web.write("GET /api/v1/rooms HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic "
                  + (QByteArray("carol:") + kCarolPassword.toUtf8()).toBase64() + "\r\n\r\n");
        const e2e_raw_https::Answer list = web.waitForAnswer();
        figures.listMsec = elapsed.elapsed();
        EXPECT_EQ(list.status, 200) << list.describe();
        for (const QJsonValue &room :
             QJsonDocument::fromJson(list.body).object().value(QStringLiteral("rooms")).toArray()) {
            if (room.toObject().value(QStringLiteral("roomId")).toInteger() == roomId)
                figures.unread = room.toObject().value(QStringLiteral("unreadMessageCount")).toInt();
        }
        return figures;
    }

    // Where the attachment store keeps the file of an attachment.
    QString attachmentFilePath(qint64 attachmentId) const
    {
        uchar idBytes[8];
        qToLittleEndian<qint64>(attachmentId, idBytes);
        const QString hex = QString::fromLatin1(
            QCryptographicHash::hash(QByteArrayView(idBytes, sizeof(idBytes)), QCryptographicHash::Sha1).toHex());
        return own.attachmentsDir() + QLatin1Char('/') + hex.left(2) + QLatin1Char('/') + hex.mid(2, 2)
            + QLatin1Char('/') + hex.mid(4);
    }

    // The files in the folder where the start sets aside what no attachment names.
    QStringList setAsideFiles() const
    {
        QStringList files;
        for (QDirIterator it(own.attachmentsDir() + QStringLiteral("/set-aside"), QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            files.append(it.next());
        return files;
    }

    static inline const QString kCarolPassword = QStringLiteral("carols-Secret-1");
    OwnServer own;
    qint64 carolId = 0;
    qint64 roomId = 0;
    int rooms = 0;
};

TEST_F(E2eLargeClearingTest, IsAnsweredAtOnceAndTheOthersAreServedWhileItsRowsGo)
{
    ASSERT_NO_FATAL_FAILURE(makeLargeRoom());
    const auto admin = own.loginAsAdmin();
    ASSERT_GT(pageSize(*admin), 1);
    PingerThread carol(own.port(), QStringLiteral("carol"), kCarolPassword);
    ASSERT_TRUE(carol.waitUntilPinging());
    const PingFigures before = carol.takeFigures(100);

    const qint64 answerMsec = clear(*admin);
    EXPECT_EQ(pageSize(*admin), 0);
    EXPECT_TRUE(E2eClient::waitFor([&] { return storedRowsAndMarks() == QStringLiteral("0 0"); },
                                   waitCeilingMs(120000)))
        << storedRowsAndMarks().toStdString();
    bool allAnswered = false;
    const PingFigures during = carol.stop(&allAnswered);
    printFigures("clearing 100,000 messages", during, -1, -1);
    std::cout << "clearing answered after " << answerMsec << " ms" << std::endl;

    EXPECT_GE(answerMsec, 0);
    EXPECT_LE(answerMsec, boundMsec(kAnswerBoundMsec));
    EXPECT_TRUE(allAnswered);
    EXPECT_TRUE(latencyHeld(before, during, {kPingP99BoundMsec}));
    EXPECT_LE(during.p99Msec, before.p99Msec + boundMsec(kLatencyBoundMsec));
}

TEST_F(E2eLargeClearingTest, AKillBeforeItsRowsAreGoneKeepsTheRangeClearedAndTheStartFinishesIt)
{
    ASSERT_NO_FATAL_FAILURE(makeLargeRoom());
    {
        const auto admin = own.loginAsAdmin();
        ASSERT_GE(clear(*admin), 0);
        own.kill();
    }
    // Killed mid-way: the mark and some of the rows are stored.
    const QStringList left = storedRowsAndMarks().split(QLatin1Char(' '));
    ASSERT_EQ(left.size(), 2);
    EXPECT_GT(left.at(0).toInt(), 0);
    EXPECT_EQ(left.at(1), QStringLiteral("1"));
    // The newest cleared message (its rows go last) has an attachment whose file is stored: the start neither
    // takes it for a file that no attachment names nor keeps it once its row is gone.
    constexpr qint64 kAttachmentId = 900000001;
    ASSERT_EQ(sqlite3(own.database(),
                      QStringLiteral("INSERT INTO ATTACHMENT SELECT %1, MAX(TEXT_MESSAGE_ID), ROOM_ID, 15, 'a.txt', 7, "
                                     "NULL, NULL, 0, 0 FROM TEXT_MESSAGE WHERE ROOM_ID = %2; SELECT COUNT(*) FROM "
                                     "ATTACHMENT WHERE ATTACHMENT_ID = %1;")
                          .arg(kAttachmentId)
                          .arg(roomId)),
              QStringLiteral("1"));
    const QString filePath = attachmentFilePath(kAttachmentId);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(filePath).absolutePath()));
    {
        QFile file(filePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("cleared"), 7);
    }

    ASSERT_TRUE(own.start()) << own.output().toStdString();
    auto carol = std::make_unique<E2eClient>(own.port());
    ASSERT_TRUE(carol->waitForEncrypted());
    ASSERT_TRUE(carol->handshake());
    ASSERT_EQ(carol->login(QStringLiteral("carol"), kCarolPassword).status(), LoginResponseStatus::Success);
    EXPECT_EQ(pageSize(*carol), 0);
    EXPECT_TRUE(E2eClient::waitFor([&] { return storedRowsAndMarks() == QStringLiteral("0 0"); },
                                   waitCeilingMs(120000)))
        << storedRowsAndMarks().toStdString();
    EXPECT_TRUE(setAsideFiles().isEmpty()) << setAsideFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(E2eClient::waitFor([&] { return !QFileInfo::exists(filePath); }, waitCeilingMs(10000)));
    // The room goes on: a message written now is the only one.
    const auto written = carol->call<CreateTextMessageResponse>(
        CreateTextMessageRequest(carol->nextRequestId(), roomId, 0, TextMessageType::Regular,
                                 TextMarkupType::TextPlain, QStringLiteral("after"), QByteArray()));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->error().errorCode(), 0);
    EXPECT_EQ(pageSize(*carol), 1);
}

// A room of 300 messages between 10,200 pending clearings of one message each, whose ids do not touch, as a member
// leaves them who posts and clears her own posts in a loop: the start, carol's first page and her first rooms list
// cost what they cost without the clearings (28 s of a frozen start, 0.4-0.6 s a page and 22 s the list while every
// row tried every clearing), and the batches take the rows in time.
TEST_F(E2eLargeClearingTest, ARoomOfTenThousandPendingClearingsCostsTheStartAndTheFirstReadsNothing)
{
    // Three starts over ten thousand clearings with a bystander timed through each: beyond the test run's limit under
    // ThreadSanitizer, where the clearings' reads and batches are covered by the storage's and the engine's tests.
    if (TsanAnnotations::kEnabled)
        GTEST_SKIP() << "the case of ten thousand pending clearings runs in the ASan build";
    constexpr int kVisible = 300;
    constexpr int kRowsPerVisible = 35;
    // Carol's first reads with the clearings beside those without them.
    constexpr qint64 kFirstReadAllowanceMsec = 500;
    ASSERT_NO_FATAL_FAILURE(makeLargeRoom(kVisible * kRowsPerVisible, 2));
    own.kill();
    // The administrator pings from the start on, while carol reads: his figures without the clearings are the
    // baseline.
    std::unique_ptr<PingerThread> admin;
    const auto startPinging = [&] {
        admin = std::make_unique<PingerThread>(own.port(), QStringLiteral("admin"), own.adminPassword(),
                                               own.processId());
        EXPECT_TRUE(admin->waitUntilPinging());
    };
    const FirstReads without = startAndReadFirst(startPinging);
    bool allAnswered = false;
    const PingFigures withoutPings = admin->stop(&allAnswered);
    EXPECT_TRUE(allAnswered);
    ASSERT_EQ(without.pageRows, kVisible * kRowsPerVisible > 1000 ? 1000 : kVisible * kRowsPerVisible);
    own.kill();
    ASSERT_EQ(sqlite3(own.database(),
                      QStringLiteral("INSERT INTO CHAT_HISTORY_CLEARING SELECT ROOM_ID, TEXT_MESSAGE_ID, "
                                     "TEXT_MESSAGE_ID FROM TEXT_MESSAGE WHERE ROOM_ID = %1 AND (TEXT_MESSAGE_ID - "
                                     "(SELECT MIN(TEXT_MESSAGE_ID) FROM TEXT_MESSAGE WHERE ROOM_ID = %1)) / 2 % %2 "
                                     "!= 0; SELECT COUNT(*) FROM CHAT_HISTORY_CLEARING;")
                          .arg(roomId)
                          .arg(kRowsPerVisible)),
              QString::number(kVisible * (kRowsPerVisible - 1)));

    const FirstReads with = startAndReadFirst(startPinging);
    const PingFigures withPings = admin->stop(&allAnswered);
    EXPECT_TRUE(allAnswered);
    std::cout << "start " << without.startMsec << " ms, first page " << without.pageMsec << " ms, rooms list "
              << without.listMsec << " ms without the clearings; " << with.startMsec << ", " << with.pageMsec << ", "
              << with.listMsec << " ms with them" << std::endl;
    EXPECT_EQ(without.unread, kVisible * kRowsPerVisible);
    EXPECT_EQ(with.pageRows, kVisible);
    EXPECT_EQ(with.unread, kVisible);
    EXPECT_LE(with.startMsec, without.startMsec + boundMsec(kFirstReadAllowanceMsec));
    EXPECT_LE(with.pageMsec, without.pageMsec + boundMsec(kFirstReadAllowanceMsec));
    EXPECT_LE(with.listMsec, without.listMsec + boundMsec(kFirstReadAllowanceMsec));
    EXPECT_TRUE(E2eClient::waitFor([&] { return storedRowsAndMarks() == QStringLiteral("%1 0").arg(kVisible); },
                                   waitCeilingMs(60000)))
        << storedRowsAndMarks().toStdString();
    printFigures("the start and the first reads without the clearings", withoutPings, -1, -1);
    printFigures("the start and the first reads with 10,200 clearings", withPings, -1, -1);
    // The batches start with the server and take a clearing of one message at a time, each turn with its commit:
    // on a busy machine their turns hold the others longer than the rule allows (own p99 0.2 to 0.5 s in the
    // sanitizer build against 0.17 to 0.22 s without the clearings), which this case does not meet yet.
    EXPECT_TRUE(withinTheRule(withoutPings, withPings, 3));
}

} // namespace e2e_large_clearing
