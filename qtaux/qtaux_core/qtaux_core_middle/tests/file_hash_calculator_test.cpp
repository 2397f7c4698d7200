/*
 * Runs the hash calculator on real files and checks its digest, its error texts and its lifetime.
 * Most cases go through hashFile, which starts one calculator, spins the event loop until the
 * object is destroyed and returns what its signals delivered. The last two tests drive the
 * calculator directly, because they delete it early or start it twice. Delivery needs a running
 * event loop, so a test that expects silence has to process events before it checks.
 */
#include "file_hash_calculator.h"
#include "log_capture.h"
#include "test_timing.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

struct HashOutcome
{
    // Raw digest bytes, not hex; empty when hashing failed.
    QByteArray result;
    QString errorString;
    int finishedCount = 0;
    int progressCount = 0;
    // True only if the calculator destroyed itself before the wait ran out.
    bool deleted = false;
};

HashOutcome hashFile(const QString &path)
{
    HashOutcome outcome;
    auto *calculator = new FileHashCalculator(path);
    // Becomes null when the calculator deletes itself, so the clean-up below cannot delete it
    // twice.
    QPointer<FileHashCalculator> guard(calculator);
    QObject::connect(calculator, &FileHashCalculator::progress, [&] { ++outcome.progressCount; });
    QObject::connect(calculator, &FileHashCalculator::finished, [&](const QByteArray &result, const QString &error) {
        ++outcome.finishedCount;
        outcome.result = result;
        outcome.errorString = error;
    });
    // Waiting for the destruction rather than for finished also lets a second, unwanted finished
    // signal be counted.
    QSignalSpy destroyed(calculator, &QObject::destroyed);
    calculator->startAndDeleteWhenFinished();
    outcome.deleted = destroyed.wait(waitCeilingMs(30000));
    // After a timeout the calculator must go before this function returns: its connections write
    // into the local outcome.
    if (!outcome.deleted)
        delete guard.data();
    return outcome;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(content), content.size());
    return path;
}

QByteArray patterned(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Gives the same bytes on each run: for i = 1, 7919 >> 3 is 989 (0x3DD), of which the low byte
    // 0xDD is kept.
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7919) >> 3);
    return bytes;
}

} // namespace

TEST(FileHashCalculatorTest, DigestsFilesOfAnySizeAndDeletesItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray large = patterned(25 * 1024 * 1024); // two full chunks and a half one
    struct Case
    {
        const char *name;
        QByteArray content;
        QByteArray expectedHex;
    };
    // The first two digests are fixed SHA-1 values; the large one is computed in a single call, so
    // it checks that hashing by chunks gives the same result.
    const Case cases[] = {
        {"empty", QByteArray(), "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"large", large, QCryptographicHash::hash(large, QCryptographicHash::Sha1).toHex()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HashOutcome outcome = hashFile(writeFile(dir, c.name, c.content));
        EXPECT_EQ(outcome.finishedCount, 1);
        EXPECT_EQ(outcome.result.size(), 20);
        EXPECT_EQ(outcome.result.toHex(), c.expectedHex);
        EXPECT_TRUE(outcome.errorString.isEmpty());
        EXPECT_TRUE(outcome.deleted);
        // The number of progress signals is pinned only for the tiny files, which must send none;
        // the large file's count is left open.
        if (c.content.size() < 1024) {
            EXPECT_EQ(outcome.progressCount, 0);
        }
    }
}

TEST(FileHashCalculatorTest, MissingFileReportsTheOpenError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing.bin");
    const HashOutcome outcome = hashFile(path);
    EXPECT_EQ(outcome.finishedCount, 1);
    EXPECT_TRUE(outcome.result.isEmpty());
    const QString prefix = "Cannot open file: " + path + "; ";
    EXPECT_TRUE(outcome.errorString.startsWith(prefix)) << outcome.errorString.toStdString();
    // Some text must follow the prefix: the reason for the failure, whose wording is not fixed
    // here.
    EXPECT_GT(outcome.errorString.size(), prefix.size());
    EXPECT_TRUE(outcome.deleted);
}

TEST(FileHashCalculatorTest, FileShorterThanItsSizeReportsTheReadError)
{
    // Kernel attribute files claim a page of size but hold a few bytes.
    const QString path = "/sys/devices/system/cpu/online";
    // Skips where the file is absent or the system reports another size for it, since the mismatch
    // between size and content is what the test needs.
    if (QFileInfo(path).size() != 4096)
        GTEST_SKIP() << "no sysfs attribute file here";
    const HashOutcome outcome = hashFile(path);
    EXPECT_EQ(outcome.finishedCount, 1);
    EXPECT_TRUE(outcome.result.isEmpty());
    EXPECT_TRUE(outcome.errorString.startsWith("Cannot read file: " + path + "; ")) << outcome.errorString.toStdString();
}

TEST(FileHashCalculatorTest, DestroyedRightAfterStartDeliversNothing)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "data.bin", patterned(3 * 1024 * 1024));
    // Repeated because each round may catch the worker at a different point: not yet started,
    // reading or already done.
    for (int i = 0; i < 20; ++i) {
        auto *calculator = new FileHashCalculator(path);
        int delivered = 0;
        QObject::connect(calculator, &FileHashCalculator::finished, [&] { ++delivered; });
        QObject::connect(calculator, &FileHashCalculator::progress, [&] { ++delivered; });
        calculator->startAndDeleteWhenFinished();
        delete calculator;
        // The order matters: once the pool is idle nothing more can be posted, and processing
        // events then gives anything already queued its chance to arrive before the count is
        // checked.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        EXPECT_EQ(delivered, 0);
    }
}

TEST(FileHashCalculatorTest, SecondStartIsRefusedAndTheFirstRunsOn)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "abc", "abc");
    LogCapture critical(QtCriticalMsg);
    auto *calculator = new FileHashCalculator(path);
    QSignalSpy finished(calculator, &FileHashCalculator::finished);
    QSignalSpy destroyed(calculator, &QObject::destroyed);
    calculator->startAndDeleteWhenFinished();
    calculator->startAndDeleteWhenFinished();
    EXPECT_EQ(critical.messages(),
              QStringList{"This method can only be called once for a single instance of FileHashCalculator."});
    ASSERT_TRUE(destroyed.wait(waitCeilingMs(30000)));
    // One finished signal with the right digest shows that the refused call neither restarted nor
    // disturbed the first.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toByteArray().toHex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}
