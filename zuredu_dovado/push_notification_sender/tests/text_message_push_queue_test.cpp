/*
 * Checks when queued message pushes leave and what withdraws them before their delay is over.
 * Messages are posted through the fixture, read, deleted or left alone while their pushes wait,
 * and then the requests that reach the mock, or the queue's pending count, are compared with what
 * should remain. One post asks for two pushes, one for bob and one for cyd, and the expected
 * counts build on that. Whatever is meant to withdraw a push must happen within kDelayMs of the
 * post, and reads and deletions count only once their turn is committed.
 */
#include "push_sender_fixture.h"

#include "commit_gate.h"
#include "room_engine.h"
#include "text_message_engine.h"
#include "time_range.h"
#include "user_engine.h"

#include "impl/text_message_push_queue.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// ann writes in a room with bob and cyd; both read on Android phones. Pushes wait kDelayMs.
class TextMessagePushQueueTest : public PushSenderFixture
{
protected:
    // Long enough for a test to act on a message before its pushes fall due, short enough to wait
    // out in full.
    static constexpr int kDelayMs = 600;

    // The sorted expectations below list bob before cyd, so they count on user ids that rise in
    // the order of insertion.
    void SetUp() override
    {
        PushSenderFixture::SetUp();
        m_ann = insertUser(QStringLiteral("ann")).userId();
        m_bob = insertUser(QStringLiteral("bob")).userId();
        m_cyd = insertUser(QStringLiteral("cyd")).userId();
        m_room = insertRoom().roomId();
        for (qint64 userId : {m_ann, m_bob, m_cyd})
            addMember(userId, m_room);
        createSender(kDelayMs);
    }

    // Stores a message by ann, then asks the sender for one push to bob and one to cyd, each with
    // a device name built from the user id, such as device-2 for user 2. The author gets none.
    TextMessage post(const QString &text = QStringLiteral("hello"))
    {
        const TextMessage message = insertTextMessage(m_ann, m_room, 0, QDateTime::currentMSecsSinceEpoch(), text);
        for (qint64 userId : {m_bob, m_cyd}) {
            m_sender->sendTextMessagePushNotification(
                message, recipient(userId, ClientType::Android, QStringLiteral("device-%1").arg(userId)));
        }
        return message;
    }

    // The (text message id, recipient) of each push received, once count have arrived.
    QList<std::pair<qint64, qint64>> pushes(qsizetype count)
    {
        QList<std::pair<qint64, qint64>> result;
        for (const QJsonObject &request : waitForRequests(count)) {
            // A problem the mock noted in a request fails the test here, so callers need to
            // compare only the ids.
            EXPECT_EQ(request.value("problems").toArray(), QJsonArray());
            const QJsonObject payload = request.value("decrypted").toObject();
            // Ids travel as strings in the payload; a missing or malformed one turns into 0 and
            // shows up as a mismatch.
            result.append({payload.value("textMessageId").toString().toLongLong(),
                           payload.value("recipientUserId").toString().toLongLong()});
        }
        return result;
    }

    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_cyd = 0;
    qint64 m_room = 0;
};

} // namespace

TEST_F(TextMessagePushQueueTest, PushLeavesAfterTheDelayWithTheMessageAsCreated)
{
    QElapsedTimer elapsed;
    // Started before the post, so the measured time includes the whole wait and the lower bound
    // cannot fail through late timing.
    elapsed.start();
    const TextMessage message = post(QStringLiteral("**hi** @user#%1").arg(m_cyd));
    EXPECT_TRUE(mock().requests().isEmpty());
    ASSERT_EQ(pushes(2).size(), 2);
    EXPECT_GE(elapsed.elapsed(), kDelayMs);

    const QJsonObject payload = mock().requests().first().value("decrypted").toObject();
    // Either recipient's push may arrive first, so the recipient id is taken from the payload
    // itself. The mention of cyd's id has become @cyd in the body, while the ** marks stay as
    // written.
    EXPECT_EQ(payload, (QJsonObject{{"type", "2"}, {"serverId", "server-1"}, {"recipientUserId", payload.value("recipientUserId")},
                                    {"title", "ann"}, {"body", "**hi** @cyd"}, {"roomId", QString::number(m_room)},
                                    {"textMessageId", QString::number(message.textMessageId())},
                                    {"channel_id", "default"}}));
    EXPECT_EQ(m_sender->textMessagePushQueue()->pendingCount(), 0);
}

TEST_F(TextMessagePushQueueTest, ReadingOrDeletingTheMessageDropsItsPendingPushes)
{
    TextMessageEngine *messages = m_engine->textMessageEngine();
    // Each way of reading or deleting, applied to a message of its own; a last message nobody touches shows when
    // the others were due.
    const TextMessage readOne = post();
    EXPECT_FALSE(
        messages->setTextMessageReadTimestamps(m_bob, {{readOne.textMessageId(), QDateTime::currentMSecsSinceEpoch()}})
            .isRefused());
    const TextMessage markedOne = post();
    messages->markTextMessageAsRead({markedOne.textMessageId()}, m_bob);
    const TextMessage deletedOne = post();
    messages->deleteTextMessageByTextMessageId(deletedOne.textMessageId());
    const TextMessage untouched = post();

    // Four posts make eight pushes. The two reads by bob withdraw one each and the deletion
    // withdraws both of its message, which leaves 8 - 1 - 1 - 2 = 4.
    const QList<std::pair<qint64, qint64>> expected = {{readOne.textMessageId(), m_cyd},
                                                       {markedOne.textMessageId(), m_cyd},
                                                       {untouched.textMessageId(), m_bob},
                                                       {untouched.textMessageId(), m_cyd}};
    QList<std::pair<qint64, qint64>> received = pushes(4);
    // Arrival order is not part of the check; sorting by message id, then by recipient, makes the
    // lists comparable.
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, expected);
}

// A read or a deletion withdraws a push once it is committed; one that is rolled back withdraws nothing.
TEST_F(TextMessagePushQueueTest, AReadOrDeletionRolledBackKeepsThePushes)
{
    const TextMessage message = post();
    // Ends the turn of the post first, so that the rollback below concerns only the read and the
    // deletion.
    finishTurn();
    m_engine->textMessageEngine()->markTextMessageAsRead({message.textMessageId()}, m_bob);
    m_engine->textMessageEngine()->deleteTextMessageByTextMessageId(message.textMessageId());
    CommitGate::rollBack();
    EXPECT_EQ(m_sender->textMessagePushQueue()->pendingCount(), 2);
    QList<std::pair<qint64, qint64>> received = pushes(2);
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (QList<std::pair<qint64, qint64>>{{message.textMessageId(), m_bob},
                                                          {message.textMessageId(), m_cyd}}));
}

TEST_F(TextMessagePushQueueTest, ReadingTheWholeRoomDropsThePushesOfTheReaderOnly)
{
    const TextMessage first = post();
    const TextMessage second = post();
    // Of the four pushes pending, cyd's two go and bob's two stay, one for each message.
    m_engine->textMessageEngine()->markTextMessagesInRoomAsRead(m_room, m_cyd);
    QList<std::pair<qint64, qint64>> received = pushes(2);
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (QList<std::pair<qint64, qint64>>{{first.textMessageId(), m_bob},
                                                          {second.textMessageId(), m_bob}}));
}

TEST_F(TextMessagePushQueueTest, ClearingTheHistoryOrDeletingTheRoomDropsItsPushes)
{
    post();
    // The range ends a minute ahead of now, so the message posted just before surely lies inside
    // it.
    m_engine->roomEngine()->clearChatHistory(m_room, TimeRange(0, QDateTime::currentMSecsSinceEpoch() + 60000));
    // The withdrawal takes effect with the commit, so the turn has to end before the queue is
    // counted.
    finishTurn();
    EXPECT_EQ(m_sender->textMessagePushQueue()->pendingCount(), 0);
    post();
    EXPECT_FALSE(m_engine->roomEngine()->deleteRoomByRoomId(m_room).isRefused());
    finishTurn();
    EXPECT_EQ(m_sender->textMessagePushQueue()->pendingCount(), 0);
}

TEST_F(TextMessagePushQueueTest, ReadAfterTheDelayIsTooLate)
{
    const TextMessage message = post(QStringLiteral("first"));
    ASSERT_EQ(pushes(2).size(), 2);
    m_engine->textMessageEngine()->markTextMessageAsRead({message.textMessageId()}, m_bob);
    // Both pushes have already gone out; the late read neither recalls one nor causes another
    // request.
    EXPECT_EQ(mock().requests().size(), 2);
}

TEST_F(TextMessagePushQueueTest, MessagesOfTheSameMomentAllLeave)
{
    const TextMessage first = post();
    // Two posts in a row can share a millisecond and thus a due time. A queue that kept one entry
    // per due time would lose pushes here.
    const TextMessage second = post();
    EXPECT_EQ(pushes(4).size(), 4);
    EXPECT_NE(first.textMessageId(), second.textMessageId());
}

TEST_F(TextMessagePushQueueTest, DisablingThePlatformStopsPendingPushes)
{
    post();
    // Turns Android off and leaves iOS on while the two Android pushes are still waiting.
    setPushOptions(false, true);
    m_sender->sendTestPushNotification(recipient(m_bob, ClientType::iOS, QStringLiteral("marker")));
    // Wait past the due time of the Android pushes, then look again.
    ASSERT_EQ(waitForRequests(1).size(), 1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_sender->textMessagePushQueue()->pendingCount() == 0; }, waitCeilingMs(10000)));
    // With the queue empty, a second marker closes the test: the two markers make two requests,
    // whereas Android pushes that had left would bring the count to four.
    m_sender->sendTestPushNotification(recipient(m_bob, ClientType::iOS, QStringLiteral("marker")));
    EXPECT_EQ(waitForRequests(2).size(), 2);
}

TEST_F(TextMessagePushQueueTest, StoppingTheSenderDropsItsPendingPushes)
{
    post();
    // Destroys the sender with two pushes waiting. The new one starts with its own queue, so only
    // the later message may reach the mock, although the first would have been due sooner.
    m_sender.reset();
    createSender(kDelayMs);
    const TextMessage later = post();
    QList<std::pair<qint64, qint64>> received = pushes(2);
    for (const auto &[textMessageId, userId] : received)
        EXPECT_EQ(textMessageId, later.textMessageId());
}

TEST_F(TextMessagePushQueueTest, DisabledPushesAreNotEvenQueued)
{
    setPushOptions(false, false);
    post();
    // Counted right after the post, without waiting, which tells a push that was not queued from
    // one dropped when due.
    EXPECT_EQ(m_sender->textMessagePushQueue()->pendingCount(), 0);
}
