// What a clearing of a room's history costs the members of other rooms: carol, a member of a room of 200,000
// messages, lists her rooms on the web while dave clears his private chat again and again, and while a clearing of
// her own large room waits for its batches; both her lists and another user's pings stay within the rule.

#include "e2e_client.h"
#include "e2e_figures.h"
#include "e2e_fixture.h"
#include "e2e_raw_https_connection.h"
#include "e2e_web_doors.h"
#include "own_server.h"
#include "process_helpers.h"

#include "clear_chat_history_request.h"
#include "create_private_room_request.h"
#include "create_private_room_response.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"

#include <QElapsedTimer>

#include <algorithm>
#include <iostream>
#include <memory>

#include <gtest/gtest.h>

using namespace client_server_protocol;

namespace e2e_clearing_costs {

constexpr int kLargeRoomMessages = 200000;
// dave's clearings, each of the one message he has just written.
constexpr int kClearings = 10;
// carol's lists taken for her baseline, after the first one that reads her large room.
constexpr int kBaselineLists = 5;

qint64 medianOf(QList<qint64> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QString listText(const QList<qint64> &values)
{
    QStringList texts;
    for (const qint64 value : values)
        texts.append(QString::number(value));
    return texts.join(QLatin1Char(' '));
}

class E2eClearingCostsTest : public ::testing::Test
{
protected:
    // carol's large public room of the admin's, filled behind the killed server, and dave, who has no room yet.
    void SetUp() override
    {
        ASSERT_TRUE(own.start()) << own.output().toStdString();
        {
            const auto admin = own.loginAsAdmin();
            ASSERT_TRUE(admin);
            carolId = e2e_endings::createUser(*admin, QStringLiteral("carol"), kCarolPassword);
            ASSERT_GT(carolId, 0);
            ASSERT_GT(e2e_endings::createUser(*admin, QStringLiteral("dave"), kDavePassword), 0);
            largeRoomId = E2eFixture::createPublicRoom(*admin, QStringLiteral("Large"), {carolId});
            ASSERT_GT(largeRoomId, 0);
            ASSERT_NO_FATAL_FAILURE(write(*admin, largeRoomId, QStringLiteral("the first")));
        }
        // A kill leaves no snapshot of the caches that would not know the copies.
        own.kill();
        ASSERT_EQ(fillRoomWithCopies(own.database(), largeRoomId, kLargeRoomMessages),
                  QString::number(kLargeRoomMessages));
        ASSERT_TRUE(own.start()) << own.output().toStdString();
    }

    static void write(E2eClient &client, qint64 roomId, const QString &text)
    {
        const auto written = client.call<CreateTextMessageResponse>(CreateTextMessageRequest(
            client.nextRequestId(), roomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain, text, QByteArray()));
        ASSERT_TRUE(written);
        ASSERT_EQ(written->error().errorCode(), 0) << written->error().errorText().toStdString();
    }

    // Everything the room holds until now.
    static void clear(E2eClient &client, qint64 roomId)
    {
        const auto cleared = client.call<ClearChatHistoryResponse>(
            ClearChatHistoryRequest(client.nextRequestId(), roomId, 0, TimeRange()));
        ASSERT_TRUE(cleared);
        ASSERT_EQ(cleared->error().errorCode(), 0) << cleared->error().errorText().toStdString();
    }

    // carol's web session on a connection of its own.
    void openCarolsList()
    {
        const QString session = e2e_endings::webLogin(own.port(), QStringLiteral("carol"), kCarolPassword);
        ASSERT_FALSE(session.isEmpty());
        listRequest = "GET /api/v1/rooms HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + session.toLatin1()
            + "\r\n\r\n";
        carol = std::make_unique<e2e_raw_https::RawHttpsConnection>(own.port());
        ASSERT_TRUE(carol->waitForEncrypted());
    }

    // The round trip of carol's rooms list in milliseconds (-1 when it failed).
    qint64 listCarolsRooms()
    {
        QElapsedTimer answered;
        answered.start();
        carol->write(listRequest);
        const e2e_raw_https::Answer answer = carol->waitForAnswer();
        const qint64 msec = answered.elapsed();
        EXPECT_EQ(answer.status, 200) << answer.describe();
        return answer.status == 200 ? msec : -1;
    }

    // The marks of clearings whose rows are not all gone yet.
    QString pendingClearings() const
    {
        return sqlite3(own.database(), QStringLiteral("SELECT COUNT(*) FROM CHAT_HISTORY_CLEARING;"));
    }

    static inline const QString kCarolPassword = QStringLiteral("carols-Secret-1");
    static inline const QString kDavePassword = QStringLiteral("daves-Secret-1");
    OwnServer own;
    qint64 carolId = 0;
    qint64 largeRoomId = 0;
    QByteArray listRequest;
    std::unique_ptr<e2e_raw_https::RawHttpsConnection> carol;
};

// Each of dave's clearings emptied every cache of every user, so that carol's next list read her unread messages
// over all 200,000 rows of her room again on the main thread (2.6 s each in the release build at 1,000,000 rows).
TEST_F(E2eClearingCostsTest, AMembersClearingsOfHisPrivateChatCostAnotherRoomsMemberNothing)
{
    auto dave = std::make_unique<E2eClient>(own.port());
    ASSERT_TRUE(dave->waitForEncrypted());
    ASSERT_TRUE(dave->handshake());
    ASSERT_EQ(dave->login(QStringLiteral("dave"), kDavePassword).status(), LoginResponseStatus::Success);
    const auto admin = own.loginAsAdmin();
    ASSERT_TRUE(admin);
    const auto chat = dave->call<CreatePrivateRoomResponse>(CreatePrivateRoomRequest(dave->nextRequestId(),
                                                                                    admin->userId()));
    ASSERT_TRUE(chat);
    const qint64 chatId = chat->createdRoomId();
    ASSERT_GT(chatId, 0);

    ASSERT_NO_FATAL_FAILURE(openCarolsList());
    ASSERT_GE(listCarolsRooms(), 0);
    QList<qint64> before;
    for (int i = 0; i < kBaselineLists; ++i)
        before.append(listCarolsRooms());
    PingerThread pinger(own.port(), QStringLiteral("admin"), own.adminPassword(), own.processId());
    ASSERT_TRUE(pinger.waitUntilPinging());
    const PingFigures pingsBefore = pinger.takeFigures(100);

    QList<qint64> during;
    for (int i = 0; i < kClearings; ++i) {
        ASSERT_NO_FATAL_FAILURE(write(*dave, chatId, QStringLiteral("soon gone %1").arg(i)));
        ASSERT_NO_FATAL_FAILURE(clear(*dave, chatId));
        during.append(listCarolsRooms());
    }
    bool allAnswered = false;
    const PingFigures pingsDuring = pinger.stop(&allAnswered);
    printFigures("a private chat cleared again and again", pingsDuring, -1, -1);
    std::cout << "[ figures ] carol's rooms list in ms, before: " << listText(before).toStdString()
              << "; after each clearing: " << listText(during).toStdString() << std::endl;

    EXPECT_TRUE(allAnswered);
    EXPECT_TRUE(withinTheRule(pingsBefore, pingsDuring));
    EXPECT_FALSE(during.contains(-1));
    EXPECT_LE(medianOf(during), medianOf(before) + bystanderRuleMsec())
        << listText(before).toStdString() << " / " << listText(during).toStdString();
}

// The newest top-level message of each room of the list was read row by row through the hidden rows, newest first,
// which are the last the batches delete.
TEST_F(E2eClearingCostsTest, ARoomsListStepsOverNoPendingClearingsHiddenRows)
{
    ASSERT_NO_FATAL_FAILURE(openCarolsList());
    ASSERT_GE(listCarolsRooms(), 0);
    QList<qint64> before;
    for (int i = 0; i < kBaselineLists; ++i)
        before.append(listCarolsRooms());
    PingerThread pinger(own.port(), QStringLiteral("admin"), own.adminPassword(), own.processId());
    ASSERT_TRUE(pinger.waitUntilPinging());
    const PingFigures pingsBefore = pinger.takeFigures(100);

    {
        const auto admin = own.loginAsAdmin();
        ASSERT_TRUE(admin);
        ASSERT_NO_FATAL_FAILURE(clear(*admin, largeRoomId));
    }
    // The first list after the clearing reads carol's unread messages of the room again, and meets the clearing's
    // first batches; it is printed, not held to the rule.
    const qint64 firstAfter = listCarolsRooms();
    QList<qint64> during;
    for (int i = 0; i < kBaselineLists; ++i)
        during.append(listCarolsRooms());
    // The lists measured what they are meant to only while the batches still had the hidden rows to delete.
    const QString pendingAfter = pendingClearings();
    bool allAnswered = false;
    const PingFigures pingsDuring = pinger.stop(&allAnswered);
    printFigures("rooms lists while a clearing's hidden rows are pending", pingsDuring, -1, -1);
    std::cout << "[ figures ] carol's rooms list in ms, before: " << listText(before).toStdString()
              << "; the first after the clearing: " << firstAfter << "; while pending: " << listText(during).toStdString()
              << std::endl;

    ASSERT_EQ(pendingAfter, QStringLiteral("1"));
    EXPECT_TRUE(allAnswered);
    EXPECT_TRUE(withinTheRule(pingsBefore, pingsDuring));
    EXPECT_FALSE(during.contains(-1));
    EXPECT_GE(firstAfter, 0);
    EXPECT_LE(*std::max_element(during.cbegin(), during.cend()),
              *std::max_element(before.cbegin(), before.cend()) + bystanderRuleMsec())
        << listText(before).toStdString() << " / " << listText(during).toStdString();
}

} // namespace e2e_clearing_costs
