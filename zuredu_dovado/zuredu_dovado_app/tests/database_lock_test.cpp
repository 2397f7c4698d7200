#include "database_lock.h"
#include "small_file_system.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>

#include <fcntl.h>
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

// A lock file whose holder cannot be read (empty, as a crash between creating and writing it or a power loss
// leaves it, or overwritten) names no process: once nothing holds it open under its lock and it is older than a
// holder takes to write it, it is replaced; held open, or just made, it still keeps a second server away.
TEST(DatabaseLock, AnUnreadableLockFileIsReplacedOnlyWhenNothingHoldsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString databaseFilePath = DatabaseLock::databaseFilePath(dir.path());
    const QString lockPath = DatabaseLock::lockFilePath(databaseFilePath);
    const auto leave = [&](const QByteArray &content, bool isOld) {
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
        ASSERT_TRUE(file.flush());
        if (isOld) {
            ASSERT_TRUE(
                file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
    };
    for (const QByteArray &content : {QByteArray(), QByteArray("garbage"), QByteArray("\n\n\n")}) {
        SCOPED_TRACE(content.toStdString());
        leave(content, true);
        QString text;
        bool heldByAnother = true;
        auto lock = DatabaseLock::tryLock(databaseFilePath, &text, &heldByAnother);
        EXPECT_TRUE(lock) << text.toStdString();
        lock.reset();

        // Held open under its lock, as a live holder keeps it.
        leave(content, true);
        const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        EXPECT_FALSE(DatabaseLock::tryLock(databaseFilePath, &text, &heldByAnother));
        EXPECT_TRUE(heldByAnother);
        ::close(fd);

        // Just made: a holder may be about to lock and write it.
        leave(content, false);
        EXPECT_FALSE(DatabaseLock::tryLock(databaseFilePath, &text, &heldByAnother));
        EXPECT_TRUE(heldByAnother);
        EXPECT_TRUE(QFileInfo::exists(lockPath));
        ASSERT_TRUE(QFile::remove(lockPath));
    }
}
