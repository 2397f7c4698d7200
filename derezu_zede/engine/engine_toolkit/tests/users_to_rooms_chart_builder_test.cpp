/*
 * Builds charts for users in different positions around two rooms and compares the users, rooms
 * and memberships they contain with the expected ids. The fixture is laid out so that each way of
 * knowing a user occurs: sharing a room, having written in it, being an administrator, or being
 * oneself. The last test drives the asynchronous form, where the event loop has to run before the
 * answer can arrive, and also covers a context that dies early and one that is null.
 */
#include "engine_fixture.h"
#include "engine_text.h"
#include "log_capture.h"
#include "test_timing.h"

#include "users_to_rooms_chart_builder.h"

#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Three rooms: ann and bob share the lobby, where cid wrote before leaving; dan and the administrator share
// the back room; eve is in no room.
class UsersToRoomsChartBuilderTest : public EngineFixture
{
protected:
    // The base set-up goes first because the inserts below work on what the fixture prepares.
    void SetUp() override
    {
        EngineFixture::SetUp();
        admin = insertUser(QStringLiteral("admin"), true);
        ann = insertUser(QStringLiteral("ann"));
        bob = insertUser(QStringLiteral("bob"));
        cid = insertUser(QStringLiteral("cid"));
        dan = insertUser(QStringLiteral("dan"));
        eve = insertUser(QStringLiteral("eve"));
        lobby = insertRoom(QStringLiteral("lobby"));
        back = insertRoom(QStringLiteral("back"));
        for (const User &user : {ann, bob, cid})
            addMember(user.userId(), lobby.roomId());
        for (const User &user : {admin, dan})
            addMember(user.userId(), back.roomId());
        // Cid's message stays after his membership is deleted, which leaves him tied to the lobby
        // as an author only.
        insertTextMessage(cid.userId(), lobby.roomId());
        storage()->userToRoomRelationDao()->deleteUserToRoomRelationByUserIdAndRoomId(cid.userId(), lobby.roomId());
    }

    UsersToRoomsChart chartOf(const User &user) const
    {
        return UsersToRoomsChartBuilder(user.userId(), m_engine).chart();
    }

    // QMap returns its keys in ascending order, so the expected lists must name the users by
    // rising id, here the order of insertion.
    static QList<qint64> userIds(const UsersToRoomsChart &chart) { return chart.userIdToLastModifiedPairs().keys(); }
    static QList<qint64> roomIds(const UsersToRoomsChart &chart) { return chart.roomIdToLastModifiedPairs().keys(); }
    // Writes each relation as user@room, so user 3 in room 1 gives "3@1". The order of the chart's
    // relations is kept, and the comparisons depend on it.
    static QStringList memberships(const UsersToRoomsChart &chart)
    {
        QStringList pairs;
        for (const UserToRoomRelation &relation : chart.userToRoomRelations())
            pairs.append(QStringLiteral("%1@%2").arg(relation.userId()).arg(relation.roomId()));
        return pairs;
    }

    User admin, ann, bob, cid, dan, eve;
    Room lobby, back;
};

TEST_F(UsersToRoomsChartBuilderTest, AMemberKnowsItsRoomMatesAndTheAuthorsWhoLeft)
{
    const UsersToRoomsChart chart = chartOf(ann);

    EXPECT_EQ(chart.targetUserId(), ann.userId());
    EXPECT_EQ(userIds(chart), (QList<qint64>{ann.userId(), bob.userId(), cid.userId()}));
    EXPECT_EQ(chart.userIdToLastModifiedPairs().value(bob.userId()), bob.lastModifiedUtcMillis());
    EXPECT_EQ(roomIds(chart), QList<qint64>{lobby.roomId()});
    EXPECT_EQ(chart.roomIdToLastModifiedPairs().value(lobby.roomId()), lobby.lastModifiedUtcMillis());
    // The lobby's memberships only: cid has left, and the back room is not ann's.
    EXPECT_EQ(memberships(chart),
              (QStringList{QStringLiteral("%1@%2").arg(ann.userId()).arg(lobby.roomId()),
                           QStringLiteral("%1@%2").arg(bob.userId()).arg(lobby.roomId())}));
}

// Eve has no rooms to gather users from, so her own entry comes solely from the builder adding the
// target at the end.
TEST_F(UsersToRoomsChartBuilderTest, AUserInNoRoomKnowsOnlyItself)
{
    const UsersToRoomsChart chart = chartOf(eve);

    EXPECT_EQ(userIds(chart), QList<qint64>{eve.userId()});
    EXPECT_TRUE(roomIds(chart).isEmpty());
    EXPECT_TRUE(chart.userToRoomRelations().isEmpty());
}

// Administrator rights widen the users but not the rooms: the lobby and its memberships stay out
// although ann and bob are listed.
TEST_F(UsersToRoomsChartBuilderTest, AnAdministratorKnowsEveryUserButListsOnlyItsOwnRooms)
{
    const UsersToRoomsChart chart = chartOf(admin);

    EXPECT_EQ(userIds(chart),
              (QList<qint64>{admin.userId(), ann.userId(), bob.userId(), cid.userId(), dan.userId(), eve.userId()}));
    EXPECT_EQ(roomIds(chart), QList<qint64>{back.roomId()});
    EXPECT_EQ(memberships(chart),
              (QStringList{QStringLiteral("%1@%2").arg(admin.userId()).arg(back.roomId()),
                           QStringLiteral("%1@%2").arg(dan.userId()).arg(back.roomId())}));
}

// With false even eve, who shares no room, gets all six users. With true dan gets two, the members
// of the back room, where nobody has written.
TEST_F(UsersToRoomsChartBuilderTest, UsersWithoutTheRelatedOnlyChoiceAreEveryUser)
{
    for (const User &target : {ann, eve, admin}) {
        SCOPED_TRACE(target.userName().toStdString());
        EXPECT_EQ(UsersToRoomsChartBuilder(target.userId(), m_engine).users(false).userIds().size(), 6);
    }
    EXPECT_EQ(UsersToRoomsChartBuilder(dan.userId(), m_engine).users(true).userIds(),
              (FlatSet<qint64>{admin.userId(), dan.userId()}));
}

TEST_F(UsersToRoomsChartBuilderTest, AMissingTargetIsLoggedAndKnowsNobody)
{
    // The capture has to exist before the chart is built, since the line is logged during the
    // build. A count of one also shows that a missing target is reported once per chart.
    LogCapture log;
    const UsersToRoomsChart chart = UsersToRoomsChartBuilder(4242, m_engine).chart();

    EXPECT_EQ(log.criticalCount(), 1);
    EXPECT_TRUE(log.contains(QtCriticalMsg, EngineText::userNotFound(4242)));
    EXPECT_EQ(chart.targetUserId(), 4242);
    EXPECT_TRUE(userIds(chart).isEmpty());
    EXPECT_TRUE(roomIds(chart).isEmpty());
    EXPECT_TRUE(chart.userToRoomRelations().isEmpty());
    EXPECT_TRUE(events().isEmpty());
}

TEST_F(UsersToRoomsChartBuilderTest, TheAsynchronousFormHashesOffTheCallersThreadAndAnswersOnIt)
{
    QObject context;
    bool answered = false;
    QThread *answeredOn = nullptr;
    UsersToRoomsChartBuilder(ann.userId(), m_engine)
        .chartAsync(&context, [&](const UsersToRoomsChart &chart, const QByteArray &checksum) {
            answered = true;
            answeredOn = QThread::currentThread();
            // The expected chart is built afresh inside the callback, which works because nothing
            // changes the engine between the call and the answer.
            EXPECT_EQ(userIds(chart), userIds(chartOf(ann)));
            EXPECT_EQ(checksum, chartOf(ann).checksum());
        });
    EXPECT_FALSE(answered); // never within the call
    // Waiting this way keeps the event loop turning, which the queued answer needs; a blocking
    // wait on this thread would never see it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, waitCeilingMs(5000)));
    EXPECT_EQ(answeredOn, QThread::currentThread());

    // A context gone before the answer: nothing runs.
    bool late = false;
    // The context is destroyed before this thread handles events again, so an answer already
    // posted by the pool must be dropped as well.
    auto gone = std::make_unique<QObject>();
    UsersToRoomsChartBuilder(ann.userId(), m_engine)
        .chartAsync(gone.get(), [&](const UsersToRoomsChart &, const QByteArray &) { late = true; });
    gone.reset();
    // The hash has to be finished before the check. Otherwise late could be false merely because
    // the job was still running.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // The second pass picks up anything posted while the first one was being served.
    QCoreApplication::processEvents();
    EXPECT_FALSE(late);

    LogCapture log;
    UsersToRoomsChartBuilder(ann.userId(), m_engine)
        .chartAsync(nullptr, [&](const UsersToRoomsChart &, const QByteArray &) { late = true; });
    // The refusal is logged within the call itself, so it can be counted at once without running
    // the event loop.
    EXPECT_EQ(log.criticalCount(), 1);
}

} // namespace
