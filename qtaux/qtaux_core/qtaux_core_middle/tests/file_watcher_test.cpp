/*
 * Checks which signals the file watcher sends for changes between two polls. Most cases call the
 * poll directly through RecordingWatcher and give files exact modification times, so neither the
 * timer nor the clock matters; the last test lets the timer run. A poll compares the file with its
 * state at the previous poll, or at construction for the first one, so what happens and is undone
 * in between goes unseen.
 */
#include "file_watcher.h"
#include "test_timing.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kBaseTime = 1700000000000;

// Writes the file and gives it an exact modification time, so the cases do not depend on the clock.
void touchFile(const QString &path, qint64 modifiedMsecs)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write("x");
    // Closed before the time is set, so that no pending write can move the modification time
    // afterwards.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(modifiedMsecs), QFileDevice::FileModificationTime));
}

// Collects the watcher's signals as words in the order they arrive, so a test can compare the
// specific signal and the general one that follows it in one list. The connections capture this
// object's address, so it must stay where it was built.
class RecordingWatcher
{
public:
    explicit RecordingWatcher(const QString &path)
        : watcher(path)
    {
        QObject::connect(&watcher, &FileWatcher::fileCreated, [this] { events << "created"; });
        QObject::connect(&watcher, &FileWatcher::fileDeleted, [this] { events << "deleted"; });
        QObject::connect(&watcher, &FileWatcher::fileTouched, [this] { events << "touched"; });
        QObject::connect(&watcher, &FileWatcher::fileEitherCreatedOrDeletedOrTouched, [this] { events << "any"; });
    }
    // One poll, without waiting for the timer.
    QStringList poll()
    {
        events.clear();
        // The slot is called by name, so renaming it breaks the tests only at run time. The direct
        // connection makes the signals arrive before the call returns.
        QMetaObject::invokeMethod(&watcher, "service", Qt::DirectConnection);
        return events;
    }

    FileWatcher watcher;
    QStringList events;
};

} // namespace

TEST(FileWatcherTest, ReportsEachChangeOnceAtTheNextPoll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("server.pem");
    RecordingWatcher recorder(path);
    const QStringList none;

    EXPECT_EQ(recorder.poll(), none);
    touchFile(path, kBaseTime);
    EXPECT_EQ(recorder.poll(), (QStringList{"created", "any"}));
    EXPECT_EQ(recorder.poll(), none);

    // Only the last of the two times is seen at the poll, which gives one report instead of two.
    touchFile(path, kBaseTime + 1000);
    touchFile(path, kBaseTime + 2000); // two changes within one interval
    EXPECT_EQ(recorder.poll(), (QStringList{"touched", "any"}));
    EXPECT_EQ(recorder.poll(), none);

    touchFile(path, kBaseTime + 2000); // new content, same time: not noticed
    EXPECT_EQ(recorder.poll(), none);

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(recorder.poll(), (QStringList{"deleted", "any"}));
    EXPECT_EQ(recorder.poll(), none);

    touchFile(path, kBaseTime + 3000);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(recorder.poll(), none); // created and deleted again within one interval
}

TEST(FileWatcherTest, ExistingFileIsQuietUntilItChanges)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("key.pem");
    touchFile(path, kBaseTime);
    RecordingWatcher recorder(path);
    EXPECT_EQ(recorder.poll(), QStringList());
    // Replaced by a file with another time within one interval: touched.
    ASSERT_TRUE(QFile::remove(path));
    // The file exists at both polls, so only the time, 5 ms later than before, gives the
    // replacement away.
    touchFile(path, kBaseTime + 5);
    EXPECT_EQ(recorder.poll(), (QStringList{"touched", "any"}));
}

TEST(FileWatcherTest, PollsOnItsGreenTimer)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cert.pem");
    FileWatcher watcher(path);
    watcher.setInterval(50);
    QSignalSpy created(&watcher, &FileWatcher::fileCreated);
    QSignalSpy any(&watcher, &FileWatcher::fileEitherCreatedOrDeletedOrTouched);
    // Must come after the watcher's construction, or the file would count as already existing and
    // no creation would be reported.
    touchFile(path, kBaseTime);
    ASSERT_TRUE(created.wait(waitCeilingMs(30000)));
    // The wait ends only after the poll has returned to the event loop, so the general signal sent
    // after fileCreated is already counted.
    EXPECT_EQ(any.count(), 1);

    QSignalSpy deleted(&watcher, &FileWatcher::fileDeleted);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(deleted.wait(waitCeilingMs(30000)));
    EXPECT_EQ(created.count(), 1);
    // One for the creation and one for the deletion; idle polls in between add nothing.
    EXPECT_EQ(any.count(), 2);
}
