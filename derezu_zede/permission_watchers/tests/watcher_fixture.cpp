/*
 * Runs the rows of a decision table and writes users of any status straight into the storage for
 * the watcher tests.
 */
#include "watcher_fixture.h"

#include "user.h"
#include "user_dao.h"

#include <gtest/gtest.h>

void WatcherFixture::check(const QList<Case> &cases)
{
    for (const Case &c : cases) {
        // Puts the row's name into the failure messages; a failed EXPECT does not stop the loop,
        // so later rows still run.
        SCOPED_TRACE(c.name);
        const Permission actual = c.decide();
        EXPECT_EQ(actual.isGranted(), c.expected.isGranted());
        EXPECT_EQ(actual.explanation(), c.expected.explanation());
    }
}

qint64 WatcherFixture::insertUserWith(const QString &name, const UserStatus &status, bool isAdmin,
                                      const UserProperties &properties)
{
    const qint64 id = m_cache->userDao()->nextUserId();
    m_cache->userDao()->insertOrReplaceUser(
        User(id, name, QStringLiteral("hash"), status, isAdmin, properties, 100, 200));
    return id;
}
