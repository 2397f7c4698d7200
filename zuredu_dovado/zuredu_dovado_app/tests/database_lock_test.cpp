#include "database_lock.h"

#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Leaves the lock file of a process that has ended without unlocking, as a killed server would.
void leaveLockOfEndedProcess(const QString &databaseFilePath)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto *lock = new QLockFile(DatabaseLock::lockFilePath(databaseFilePath));
        _exit(lock->tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFileInfo::exists(DatabaseLock::lockFilePath(databaseFilePath)));
}

} // namespace

TEST(DatabaseLock, TakesTheLockOfAnEndedProcessButNotOfALiveOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString databaseFilePath = DatabaseLock::databaseFilePath(dir.path());

    leaveLockOfEndedProcess(databaseFilePath);
    auto lock = DatabaseLock::tryLock(databaseFilePath);
    ASSERT_TRUE(lock);

    // A running holder keeps its lock, and its lock file stays in place.
    EXPECT_FALSE(DatabaseLock::tryLock(databaseFilePath));
    EXPECT_TRUE(QFileInfo::exists(DatabaseLock::lockFilePath(databaseFilePath)));

    lock.reset();
    EXPECT_FALSE(QFileInfo::exists(DatabaseLock::lockFilePath(databaseFilePath)));
    EXPECT_TRUE(DatabaseLock::tryLock(databaseFilePath));
}
