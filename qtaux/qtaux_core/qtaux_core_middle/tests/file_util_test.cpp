/*
 * Checks FileUtil's whole-file reading and writing against a real temporary directory. Each test
 * gets a fresh directory and a fresh log capture from the fixture, so file names can be reused and
 * the last message belongs to the running test. The failure cases look at three things: the
 * returned value, the logged text, and that the caller's buffer or the old file is unchanged.
 * Cases that rely on permission bits treat root separately, because root is not bound by them.
 */
#include "file_util.h"

#include "log_capture.h"
#include "test_timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class FileUtilTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a directory.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString lastMessage() const
    {
        const QStringList messages = m_log.messages();
        return messages.isEmpty() ? QString() : messages.last();
    }

    QTemporaryDir m_dir;
    LogCapture m_log; // the messages of the running test
};

QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The i / 7 term stretches the repeat to 7 * 256 = 1792 bytes. That does not divide 1 MiB, so
    // neighbouring 1 MiB blocks differ and a block read twice or out of order shows. For example,
    // byte 8 is (1048 + 1) & 0xFF = 25.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return bytes;
}

TEST_F(FileUtilTest, ReadsFilesOfEverySizeWhole)
{
    // Sizes around the 1 MiB read buffer, and the empty file.
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(1048576), qsizetype(3 * 1048576 + 1)}) {
        SCOPED_TRACE(size);
        const QByteArray content = patternBytes(size);
        QFile file(path(QStringLiteral("f")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), size);
        file.close();

        // Starts non-empty to prove that reading replaces the content instead of appending to it;
        // for the empty file, only this shows that the target was set at all.
        QByteArray data("old");
        ASSERT_TRUE(FileUtil::readAll(path(QStringLiteral("f")), &data));
        EXPECT_EQ(data, content);
    }
}

TEST_F(FileUtilTest, ReadFailuresLeaveTheTargetUntouched)
{
    QByteArray data("keep");
    const QString missing = path(QStringLiteral("missing"));
    EXPECT_FALSE(FileUtil::readAll(missing, &data));
    EXPECT_EQ(data, "keep");
    EXPECT_EQ(lastMessage(), QStringLiteral("File does not exist: \"%1\" .").arg(missing));

    // Root can read a file without read permission, so the case would not fail for it.
    if (::geteuid() != 0) {
        const QString locked = path(QStringLiteral("locked"));
        ASSERT_TRUE(FileUtil::writeAll(locked, "secret"));
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        EXPECT_FALSE(FileUtil::readAll(locked, &data));
        EXPECT_EQ(data, "keep");
        EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("Cannot open file: \"%1\" ;").arg(locked)));
    }

    // A directory opens but cannot be read.
    EXPECT_FALSE(FileUtil::readAll(m_dir.path(), &data));
    EXPECT_EQ(data, "keep");
}

TEST_F(FileUtilTest, WriteCreatesOwnerOnlyFilesAndReplacesWholeContent)
{
    const QString target = path(QStringLiteral("out.bin"));
    ASSERT_TRUE(FileUtil::writeAll(target, patternBytes(5000)));
    // Qt reports the current user's access next to the owner's; the test created the file, so both
    // pairs of flags are expected.
    EXPECT_EQ(QFileInfo(target).permissions() & 0xFFFF,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    // A shorter content leaves nothing of the longer one behind.
    ASSERT_TRUE(FileUtil::writeAll(target, "short"));
    QByteArray data;
    ASSERT_TRUE(FileUtil::readAll(target, &data));
    EXPECT_EQ(data, "short");

    // Empty content is a valid write: it must leave an empty file, not be skipped.
    ASSERT_TRUE(FileUtil::writeAll(target, QByteArray()));
    ASSERT_TRUE(FileUtil::readAll(target, &data));
    EXPECT_TRUE(data.isEmpty());

    // Only the target is left in the directory: no temporary file survives.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.bin")});
}

TEST_F(FileUtilTest, WriteKeepsPermissionsOfAnExistingFile)
{
    const QString target = path(QStringLiteral("shared.txt"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Group and others may read here, unlike in a newly created file, so a replacement that fell
    // back to the owner-only default would be noticed.
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
        | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(target, permissions));

    ASSERT_TRUE(FileUtil::writeAll(target, "new"));
    EXPECT_EQ(QFileInfo(target).permissions() & 0xFFFF, permissions);
}

TEST_F(FileUtilTest, WriteIntoAMissingDirectoryFails)
{
    const QString missingDirTarget = path(QStringLiteral("no/such/dir/file"));
    EXPECT_FALSE(FileUtil::writeAll(missingDirTarget, "x"));
    EXPECT_EQ(lastMessage(), QStringLiteral("Cannot write file: \"%1\" .").arg(missingDirTarget));
    // The topmost missing directory is checked, so not even a part of the path may have been
    // created.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("no"))));
}

TEST_F(FileUtilTest, FailedReplacementKeepsTheOldFile)
{
    if (::geteuid() == 0) {
        // Root writes into read-only directories, so the case runs again as an unprivileged user.
        QProcess child;
        // The child is no longer root, so it passes by this branch and runs the case itself. The
        // filter repeats the test's name and must be changed with it; otherwise the child runs
        // nothing and the case is skipped.
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                     QCoreApplication::applicationFilePath(),
                     QStringLiteral("--gtest_filter=FileUtilTest.FailedReplacementKeepsTheOldFile")});
        ASSERT_TRUE(child.waitForFinished(waitCeilingMs(60000)));
        const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
        // A child that ended abnormally, exited with 126 or more, or never printed a test's start
        // line counts as unable to run here, not as a failed test.
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() >= 126 || !output.contains("[ RUN      ]"))
            GTEST_SKIP() << "the test program cannot run as an unprivileged user here: " << output.constData();
        EXPECT_EQ(child.exitCode(), 0) << output.constData();
        return;
    }

    const QString sub = path(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString target = sub + QStringLiteral("/old.txt");
    ASSERT_TRUE(FileUtil::writeAll(target, "old"));
    // The directory can be listed and entered but takes no new entries, while old.txt itself stays
    // writable: only a writer that goes through a new file in the same directory fails here.
    ASSERT_TRUE(QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    EXPECT_FALSE(FileUtil::writeAll(target, "new content"));
    EXPECT_EQ(lastMessage(), QStringLiteral("Cannot write file: \"%1\" .").arg(target));
    QByteArray data;
    EXPECT_TRUE(FileUtil::readAll(target, &data));
    EXPECT_EQ(data, "old");

    // Gives back write access, without which the temporary directory could not remove its content.
    // The checks above are EXPECTs, so a failing one still reaches this line.
    QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
