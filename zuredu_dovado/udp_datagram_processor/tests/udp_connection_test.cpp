// The UDP thread's session state on its own: which key opens a datagram when, the replay memory, the pool's
// indexes and who hears a voice frame.
#include "impl/udp_connection.h"
#include "impl/udp_connection_pool.h"
#include "impl/udp_datagram_dispatcher.h"
#include "log_capture.h"
#include "udp_datagram_processor.h"
#include "udp_ping_request.h"
#include "udp_test_peer.h"
#include "user_to_room_relation_set.h"

#include <gtest/gtest.h>

#include <QByteArrayView>
#include <QScopeGuard>

using namespace client_server_protocol;
using namespace udp_datagram_processor_impl;

namespace {

// The cipher text part of a client's datagram.
QByteArray cipherTextOf(const QByteArray &datagram)
{
    // The outer list holds the session's hash at index 0 and the cipher text at index 1; open()
    // takes only the latter. If the list does not parse, the test is marked as failed and an empty
    // array goes back.
    ArgList outer;
    QByteArray cipherText;
    EXPECT_TRUE(ArgList::fromByteArray(datagram, &outer) && outer.getByteArray(1, &cipherText));
    return cipherText;
}

} // namespace

TEST(UdpConnectionTest, OpensUnderTheCurrentKeyAndThePreviousOneForSixtySeconds)
{
    const TestSession session = TestSession::make(7);
    const QByteArray oldKey = session.udpCryptKey;
    // A second session of the same user, made just for its key: the cases need two keys that
    // differ.
    const QByteArray newKey = TestSession::make(7).udpCryptKey;
    const QByteArray message = UdpPingRequest(5).toByteArray(false);
    // The message and the session stay the same for each key, so the cases differ in key and time
    // alone.
    const auto underKey = [&](const QByteArray &key) {
        return cipherTextOf(clientDatagram(session.userSessionIdHash, session.userSessionId, key, message));
    };

    UdpConnection connection(session.userId, session.userSessionId, session.userSessionIdHash);
    QByteArray opened;
    // A session without a key answers NoKey and not Refused, which lets the caller log the two
    // apart.
    EXPECT_EQ(connection.open(underKey(oldKey), 0, &opened), UdpConnection::OpenResult::NoKey);
    connection.setCryptKey(oldKey, 1000);
    connection.setCryptKey(newKey, 5000); // the hourly change

    // The previous key's 60000 ms run from the change at 5000, not from 1000 when it was set:
    // 64999 still opens and 65000 does not. The list also goes back from 3605000 to 5000, so open
    // has to judge by the time it is given and must not discard the previous key when the new one
    // opens something.
    const struct
    {
        const char *name;
        QByteArray key;
        qint64 nowMs;
        UdpConnection::OpenResult expected;
    } cases[] = {
        {"new key", newKey, 5000, UdpConnection::OpenResult::Opened},
        {"new key much later", newKey, 5000 + 3600000, UdpConnection::OpenResult::Opened},
        {"previous key at once", oldKey, 5000, UdpConnection::OpenResult::OpenedUnderPreviousKey},
        {"previous key at the end of its minute", oldKey, 5000 + 59999,
         UdpConnection::OpenResult::OpenedUnderPreviousKey},
        {"previous key after its minute", oldKey, 5000 + 60000, UdpConnection::OpenResult::Refused},
        {"a stranger's key", TestSession::make(8).udpCryptKey, 5000, UdpConnection::OpenResult::Refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied before each call, so that a refused case can show that open wrote nothing.
        opened.clear();
        EXPECT_EQ(connection.open(underKey(c.key), c.nowMs, &opened), c.expected);
        const bool isOpened = c.expected == UdpConnection::OpenResult::Opened
                           || c.expected == UdpConnection::OpenResult::OpenedUnderPreviousKey;
        EXPECT_EQ(opened, isOpened ? message : QByteArray());
    }

    // Setting the same key again keeps the previous one's time; a third key retires the second.
    connection.setCryptKey(newKey, 50000);
    // Had the repeat at 50000 counted as a change, newKey would have become its own predecessor,
    // and oldKey would be refused here although its minute lasts until 65000.
    EXPECT_EQ(connection.open(underKey(oldKey), 64999, &opened), UdpConnection::OpenResult::OpenedUnderPreviousKey);
    connection.setCryptKey(TestSession::make(7).udpCryptKey, 70000);
    // By now oldKey is out on two counts: its minute has ended, and the third key has put newKey
    // into the place of the previous one.
    EXPECT_EQ(connection.open(underKey(oldKey), 70000, &opened), UdpConnection::OpenResult::Refused);
    EXPECT_EQ(connection.open(underKey(newKey), 70000, &opened), UdpConnection::OpenResult::OpenedUnderPreviousKey);
}

TEST(UdpConnectionTest, RefusesPlainTextsThatDoNotNameTheSessionOrAreTooShort)
{
    const TestSession session = TestSession::make(7);
    UdpConnection connection(session.userId, session.userSessionId, session.userSessionIdHash);
    connection.setCryptKey(session.udpCryptKey, 0);
    const QByteArray message = UdpPingRequest(5).toByteArray(false);
    LogCapture log;
    QByteArray opened;
    // The first text decrypts under the right key but names another session, so the key alone is
    // not enough. The others have 0, 16 and 15 bytes, too few for a session id and a message.
    for (const QByteArray &cipherText :
         {cipherTextOf(clientDatagram(session.userSessionIdHash, TestSession::make(7).userSessionId,
                                      session.udpCryptKey, message)),
          QByteArray(), QByteArray(16, 'x'), QByteArray(15, 'x')})
        EXPECT_EQ(connection.open(cipherText, 0, &opened), UdpConnection::OpenResult::Refused);
    // open reports a refusal by its result and writes no log line itself; the processor's own
    // lines are limited in rate.
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
}

TEST(UdpConnectionTest, RemembersAcceptedDatagramsForTenSeconds)
{
    // The window is half-open and runs for each datagram by itself: 42, remembered at 0, is known
    // at 9999 and forgotten at 10000, while 43 from 5000 is still known then and goes at 15000.
    UdpConnection connection(1, QByteArray(32, 'a'), QByteArray(16, 'h'));
    EXPECT_FALSE(connection.isRecentDatagram(42, 0));
    connection.rememberDatagram(42, 0);
    connection.rememberDatagram(43, 5000);
    EXPECT_TRUE(connection.isRecentDatagram(42, 9999));
    EXPECT_FALSE(connection.isRecentDatagram(42, 10000));
    EXPECT_TRUE(connection.isRecentDatagram(43, 10000));
    EXPECT_FALSE(connection.isRecentDatagram(43, 15000));
}

// The window may be shortened and never lengthened; a shorter one forgets sooner.
TEST(UdpConnectionTest, AShortenedReplayWindowForgetsSooner)
{
    // The window is static and would carry over into later tests; the guard puts it back even when
    // the ASSERT below leaves the function early.
    const auto restore =
        qScopeGuard([] { UdpDatagramProcessor::setReplayWindow(UdpConnection::DefaultReplayWindowMs); });
    // Zero, a negative value and one millisecond above the default are refused, and a refused
    // value leaves the window as it was.
    for (const qint64 refused : {qint64(0), qint64(-5), UdpConnection::DefaultReplayWindowMs + 1}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(UdpDatagramProcessor::setReplayWindow(refused));
        EXPECT_EQ(UdpDatagramProcessor::replayWindow(), UdpConnection::DefaultReplayWindowMs);
    }
    ASSERT_TRUE(UdpDatagramProcessor::setReplayWindow(100));
    UdpConnection connection(1, QByteArray(32, 'a'), QByteArray(16, 'h'));
    // Remembered at 1000 with a window of 100 ms: still known at 1099, forgotten at 1100.
    connection.rememberDatagram(42, 1000);
    EXPECT_TRUE(connection.isRecentDatagram(42, 1099));
    EXPECT_FALSE(connection.isRecentDatagram(42, 1100));
}

TEST(UdpConnectionTest, ChannelNumbersStayPerRoomAndAreNeverShared)
{
    UdpConnection first(1, QByteArray(32, 'a'), QByteArray(16, 'a'));
    UdpConnection second(1, QByteArray(32, 'b'), QByteArray(16, 'b'));
    // The connections draw their numbers from one shared counter that earlier tests may have
    // advanced, so the first number is taken as it comes and the others are checked against it.
    const int all = first.audioChannelId(-1);
    const int room = first.audioChannelId(10);
    EXPECT_GT(all, 0);
    EXPECT_EQ(room, all + 1);
    // Asking again for a known room gives the stored number and uses up no new one; otherwise the
    // second connection could not get room + 1 below.
    EXPECT_EQ(first.audioChannelId(-1), all);
    EXPECT_EQ(first.audioChannelId(10), room);
    EXPECT_EQ(second.audioChannelId(-1), room + 1); // a new session of the same user gets its own numbers
}

// A connection can be found by session id, by hash and by user id. Creating and deleting have to
// change the three together, or one lookup would return what another no longer knows.
TEST(UdpConnectionPoolTest, KeepsTheIndexesInStep)
{
    UdpConnectionPool pool(nullptr);
    LogCapture log;
    pool.createUdpConnection(1, "s1", "h1");
    pool.createUdpConnection(1, "s2", "h2");
    pool.createUdpConnection(2, "s3", "h3");
    UdpConnection *first = pool.findByUserSessionId("s1");
    // Serves as a mark: if the duplicate below replaced the first connection, the flag would be
    // gone.
    first->setVoiceEchoEnabled(true);

    pool.createUdpConnection(9, "s1", "h9"); // a duplicate session id keeps the first connection
    EXPECT_EQ(log.singleCritical(), "This UdpConnectionPool contains UdpConnection with given userSessionId");
    EXPECT_EQ(pool.findByUserSessionId("s1"), first);
    EXPECT_EQ(pool.findByUserSessionIdHash("h1"), first);
    // The rejected call may leave nothing under its hash or its user id either, as those lookups
    // would then find a connection that the session id does not lead to.
    EXPECT_EQ(pool.findByUserSessionIdHash("h9"), nullptr);
    EXPECT_TRUE(pool.udpConnectionsByUserId(9).isEmpty());
    EXPECT_TRUE(first->isVoiceEchoEnabled());

    log.clear();
    pool.deleteUdpConnectionByUserSessionId("s1");
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(pool.findByUserSessionIdHash("h1"), nullptr);
    // User 1 had two sessions, so the delete takes one entry from the user's list and keeps the
    // other.
    EXPECT_EQ(pool.udpConnectionsByUserId(1), QList<UdpConnection *>{pool.findByUserSessionId("s2")});
    pool.deleteUdpConnectionByUserSessionId("s1");
    EXPECT_EQ(log.singleCritical(), "UdpConnection not found by userSessionId");
    // s2 and s3 remain; the failed second delete took nothing away.
    EXPECT_EQ(pool.size(), 2);
}

// Room 10: users 1, 2, 3; room 20: users 1, 2, 4. The sender is user 1's session "talker".
TEST(UdpDatagramDispatcherTest, ARecipientIsAMemberOfATargetRoomItListensTo)
{
    struct Listener
    {
        qint64 userId;
        FlatSet<qint64> receiveRoomIds;
    };
    // Membership and listening must both hold for the same target room. User 3 is a member of 10
    // and listens to 20: with targets 10 and 20 it meets one condition in each room and still
    // hears nothing.
    const struct
    {
        const char *name;
        FlatSet<qint64> targetRoomIds;
        bool senderListensTo10;
        bool voiceEcho;
        Listener listener;
        // Whether the listener's connection is among the recipients, not whom it hears.
        bool hearsListener;
        // Whether the sender gets its own frame back, which takes echo as well as listening to a
        // target room.
        bool hearsSender;
    } cases[] = {
        {"member listening to the target room", {10}, false, false, {2, {10}}, true, false},
        {"member of both listening to the other target", {10, 20}, false, false, {2, {20}}, true, false},
        {"member listening to a room that is not a target", {10}, false, false, {2, {20}}, false, false},
        {"listening to a target room it is not a member of", {10}, false, false, {4, {10}}, false, false},
        {"member of one target listening only to another", {10, 20}, false, false, {3, {20}}, false, false},
        {"member listening to nothing", {10, 20}, false, false, {2, {}}, false, false},
        {"no relations for the target room", {30}, false, false, {2, {30}}, false, false},
        {"sender listening without echo", {10}, true, false, {2, {10}}, true, false},
        {"sender listening with echo", {10}, true, true, {2, {10}}, true, true},
        {"sender not listening with echo", {10}, false, true, {2, {10}}, true, false},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UdpConnectionPool pool(nullptr);
        UdpDatagramDispatcher dispatcher(&pool, nullptr);
        UserToRoomRelationSet relations;
        for (const auto &[userId, roomId] : {std::pair<qint64, qint64>{1, 10}, {2, 10}, {3, 10}, {1, 20}, {2, 20},
                                             {4, 20}})
            relations.insert(UserToRoomRelation(userId, roomId, UserToRoomRelationProperties()));
        dispatcher.setUserToRoomRelations(relations);

        pool.createUdpConnection(1, "talker", "ht");
        pool.createUdpConnection(c.listener.userId, "listener", "hl");
        UdpConnection *sender = pool.findByUserSessionId("talker");
        UdpConnection *listener = pool.findByUserSessionId("listener");
        sender->setVoiceEchoEnabled(c.voiceEcho);
        // The second argument names the rooms the user listens to, the third those it streams to.
        sender->setUserIntercomSummary(
            UserIntercomSummary(1, c.senderListensTo10 ? FlatSet<qint64>{10} : FlatSet<qint64>{}, c.targetRoomIds,
                                {}, {}));
        listener->setUserIntercomSummary(UserIntercomSummary(c.listener.userId, c.listener.receiveRoomIds, {}, {}, {}));

        // The comparison includes the order: recipients of a room come by user id, so user 1's
        // connection stands before the listener's.
        QList<UdpConnection *> expected;
        if (c.hearsSender)
            expected.append(sender);
        if (c.hearsListener)
            expected.append(listener);
        EXPECT_EQ(dispatcher.audioRecipients(sender, c.targetRoomIds), expected);
    }
}

// User 2 listens to both target rooms, so its three sessions qualify twice and must still be
// listed once. With the sender's other session that makes 3 + 1 = 4; the talker itself listens to
// nothing.
TEST(UdpDatagramDispatcherTest, EverySessionOfAUserListeningHearsTheFrameOnce)
{
    UdpConnectionPool pool(nullptr);
    UdpDatagramDispatcher dispatcher(&pool, nullptr);
    UserToRoomRelationSet relations;
    for (const qint64 roomId : {10, 20})
        for (const qint64 userId : {1, 2})
            relations.insert(UserToRoomRelation(userId, roomId, UserToRoomRelationProperties()));
    dispatcher.setUserToRoomRelations(relations);
    pool.createUdpConnection(1, "talker", "ht");
    pool.findByUserSessionId("talker")->setUserIntercomSummary(UserIntercomSummary(1, {}, {10, 20}, {}, {}));
    for (const QByteArray id : {"a", "b", "c"}) {
        pool.createUdpConnection(2, id, "h" + id);
        pool.findByUserSessionId(id)->setUserIntercomSummary(UserIntercomSummary(2, {10, 20}, {}, {}, {}));
    }
    pool.createUdpConnection(1, "own", "ho"); // another session of the sender's user is anybody
    pool.findByUserSessionId("own")->setUserIntercomSummary(UserIntercomSummary(1, {20}, {}, {}, {}));

    const QList<UdpConnection *> recipients = dispatcher.audioRecipients(pool.findByUserSessionId("talker"), {10, 20});
    EXPECT_EQ(recipients.size(), 4);
    // User 1 would sort before user 2 within a room, but a, b and c were already taken through
    // room 10 when room 20 adds this one, so it comes last.
    EXPECT_EQ(recipients.last(), pool.findByUserSessionId("own")); // found through room 20 only
    for (const QByteArray id : {"a", "b", "c"})
        EXPECT_EQ(recipients.count(pool.findByUserSessionId(id)), 1);

    // The sessions' summaries still name rooms 10 and 20, yet with no members left nobody is
    // reached: the new set is not merged into the old.
    dispatcher.setUserToRoomRelations(UserToRoomRelationSet()); // replaced whole
    EXPECT_TRUE(dispatcher.audioRecipients(pool.findByUserSessionId("talker"), {10, 20}).isEmpty());
}
