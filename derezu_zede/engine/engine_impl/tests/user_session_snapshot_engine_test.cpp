/*
 * Checks how session snapshots are replaced, taken, overwritten and deleted, and what becomes of
 * them when their user is missing or gets deleted. Each test writes through an engine and then
 * compares the rows read back from the snapshot DAO. The two users inserted during set-up are the
 * only valid owners, and 999 serves as the id of a user who does not exist.
 */
#include "engine_fixture.h"
#include "log_capture.h"

#include "user.h"
#include "user_engine.h"
#include "user_session_snapshot_engine.h"

#include <gtest/gtest.h>

namespace {

class UserSessionSnapshotEngineTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_ann = insertUser(QStringLiteral("ann")).userId();
        m_bob = insertUser(QStringLiteral("bob")).userId();
    }

    UserSessionSnapshotEngine *snapshotEngine() const { return m_engine->userSessionSnapshotEngine(); }

    static UserSessionSnapshot snapshot(char idByte, qint64 userId, qint64 lastAccessed = 1000)
    {
        // The id is one byte repeated 32 times, so a single letter names a session and stored()
        // can print just the first byte.
        return UserSessionSnapshot(QByteArray(32, idByte), userId, UserSessionSnapshotProperties(), lastAccessed);
    }

    // "<session id byte>:<user id>:<last access>" per stored snapshot, ascending by session id.
    QStringList stored()
    {
        // The turn has to end before the read, because the rows come from the DAO and not through
        // the engine.
        finishTurn();
        QStringList rows;
        const QList<UserSessionSnapshot> snapshots =
            m_storage->userSessionSnapshotDao()->selectAllUserSessionSnapshots();
        for (const UserSessionSnapshot &s : snapshots)
            rows.append(QStringLiteral("%1:%2:%3")
                            .arg(QLatin1Char(s.userSessionId().at(0)))
                            .arg(s.userId())
                            .arg(s.lastAccessedByClientUtcMillis()));
        // Makes the expected lists independent of the order in which the DAO returns the rows.
        rows.sort();
        return rows;
    }

    qint64 m_ann = 0;
    qint64 m_bob = 0;
};

} // namespace

TEST_F(UserSessionSnapshotEngineTest, TakingGivesEverySnapshotOnce)
{
    snapshotEngine()->replaceAllUserSessionSnapshots({snapshot('a', m_ann), snapshot('b', m_bob)});

    const QList<UserSessionSnapshot> taken = snapshotEngine()->takeAllUserSessionSnapshots();

    ASSERT_EQ(taken.size(), 2);
    QStringList ids;
    for (const UserSessionSnapshot &s : taken)
        ids.append(QString::fromLatin1(s.userSessionId()));
    ids.sort();
    EXPECT_EQ(ids, (QStringList{QString(32, QLatin1Char('a')), QString(32, QLatin1Char('b'))}));
    // Taking also removes: a second take finds nothing, and the table is empty as well.
    EXPECT_TRUE(snapshotEngine()->takeAllUserSessionSnapshots().isEmpty());
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(UserSessionSnapshotEngineTest, ReplacingAllKeepsOnlySnapshotsOfExistingUsers)
{
    // This session is absent from the next list, so its row must disappear with the replacement.
    snapshotEngine()->replaceAllUserSessionSnapshots({snapshot('z', m_ann)});
    LogCapture log;

    // User 999 is missing, so "b" is skipped without a log line or an event, while its neighbours
    // on both sides are stored.
    snapshotEngine()->replaceAllUserSessionSnapshots({snapshot('a', m_ann), snapshot('b', 999), snapshot('c', m_bob)});

    EXPECT_EQ(stored(), (QStringList{QStringLiteral("a:%1:1000").arg(m_ann), QStringLiteral("c:%1:1000").arg(m_bob)}));
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
    EXPECT_TRUE(events().isEmpty());
}

TEST_F(UserSessionSnapshotEngineTest, CreatingReplacesTheSessionsSnapshotOrOnlyRemovesItForAMissingUser)
{
    snapshotEngine()->createOrReplaceUserSessionSnapshot(snapshot('a', m_ann, 1000));
    snapshotEngine()->createOrReplaceUserSessionSnapshot(snapshot('b', m_bob, 1000));
    // The same session id again overwrites the row: its time goes from 1000 to 2000 and there are
    // still two rows.
    snapshotEngine()->createOrReplaceUserSessionSnapshot(snapshot('a', m_ann, 2000));
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("a:%1:2000").arg(m_ann), QStringLiteral("b:%1:1000").arg(m_bob)}));

    // The old "b" row goes even though its successor is not stored, which leaves "a" alone.
    snapshotEngine()->createOrReplaceUserSessionSnapshot(snapshot('b', 999, 3000));

    EXPECT_EQ(stored(), QStringList{QStringLiteral("a:%1:2000").arg(m_ann)});
    EXPECT_TRUE(events().isEmpty());
}

TEST_F(UserSessionSnapshotEngineTest, DeletingRemovesOneSessionAndAnUnknownSessionNone)
{
    snapshotEngine()->replaceAllUserSessionSnapshots({snapshot('a', m_ann), snapshot('b', m_bob)});
    LogCapture log;

    snapshotEngine()->deleteUserSessionSnapshotByUserSessionId(QByteArray(32, 'x'));
    EXPECT_EQ(stored().size(), 2);
    snapshotEngine()->deleteUserSessionSnapshotByUserSessionId(QByteArray(32, 'a'));

    EXPECT_EQ(stored(), QStringList{QStringLiteral("b:%1:1000").arg(m_bob)});
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
}

TEST_F(UserSessionSnapshotEngineTest, DeletingAUserDeletesItsSnapshotsAndKeepsTheOthers)
{
    snapshotEngine()->replaceAllUserSessionSnapshots(
        {snapshot('a', m_ann), snapshot('b', m_ann), snapshot('c', m_bob)});

    // Only the user engine is called here; the snapshots must go along with the user.
    m_engine->userEngine()->deleteUserByUserId(m_ann);

    EXPECT_TRUE(m_engine->userEngine()->userByUserId(m_ann).isNull());
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("c:%1:1000").arg(m_bob)}));
}
