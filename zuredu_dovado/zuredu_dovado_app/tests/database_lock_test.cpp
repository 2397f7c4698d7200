#include "database_lock.h"
#include "small_file_system.h"

#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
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

// What keeps the lock from being taken is what the failure names: a process that runs, by its id; a full disk or a
// read-only one, though a lock file of an ended process is there (as a kill leaves it), which is then no holder.
TEST(DatabaseLock, AFailureSaysWhatFailed)
{
    SmallFileSystem fileSystem(QStringLiteral("1m"));
    if (!fileSystem.isMounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here, so no full disk can be made";
    const QString databaseFilePath = DatabaseLock::databaseFilePath(fileSystem.path());
    const auto failure = [&](bool *heldByAnother) {
        QString text;
        EXPECT_FALSE(DatabaseLock::tryLock(databaseFilePath, &text, heldByAnother));
        return text;
    };
    bool heldByAnother = false;

    {
        auto live = DatabaseLock::tryLock(databaseFilePath);
        ASSERT_TRUE(live);
        const QString text = failure(&heldByAnother);
        EXPECT_TRUE(heldByAnother);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Database is locked by another process. Process %1").arg(getpid())))
            << text.toStdString();
    }

    leaveLockOfEndedProcess(databaseFilePath);
    ASSERT_TRUE(fileSystem.fill(0));
    QString text = failure(&heldByAnother);
    EXPECT_FALSE(heldByAnother);
    EXPECT_TRUE(text.contains(QStringLiteral("is full (No space left on device)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("which no longer runs"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("another process"))) << text.toStdString();

    ASSERT_TRUE(fileSystem.release());
    ASSERT_EQ(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"),
                                                          fileSystem.path()}),
              0);
    text = failure(&heldByAnother);
    EXPECT_FALSE(heldByAnother);
    EXPECT_TRUE(text.contains(QStringLiteral("is mounted read-only"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("another process"))) << text.toStdString();

    // With room again, the lock file the ended process left is replaced.
    ASSERT_EQ(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,rw"),
                                                          fileSystem.path()}),
              0);
    EXPECT_TRUE(DatabaseLock::tryLock(databaseFilePath));
}
