/*
 * Checks when a late event loop tick is reported and with what number. One test feeds the logger
 * made-up tick times through onServiceAt, so it waits for nothing; the other blocks the thread and
 * lets the event loop deliver the tick. Both name the thread first, because the warning quotes
 * that name, and read the warnings through a LogCapture.
 */
#include "event_loop_freeze_logger.h"
#include "log_capture.h"
#include "test_timing.h"

#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class ThreadNameScope
{
public:
    explicit ThreadNameScope(const QString &name)
        : m_previous(QThread::currentThread()->objectName())
    {
        QThread::currentThread()->setObjectName(name);
    }
    ~ThreadNameScope() { QThread::currentThread()->setObjectName(m_previous); }

private:
    QString m_previous;
};

} // namespace

TEST(EventLoopFreezeLoggerTest, ReportsOnlyTicksMoreThanATickLate)
{
    ThreadNameScope name("MainThread");
    struct Case
    {
        qint64 gap;
        QStringList expected;
    };
    // A tick is due 100 ms after the last one, and up to 100 ms of lateness is tolerated: a gap of
    // 200 stays silent, while 201 is reported as 201 - 100 = 101.
    const Case cases[] = {
        {100, {}},
        {0, {}},
        {200, {}},
        {201, {"Freeze for 101 millis in \"MainThread\""}},
        {5100, {"Freeze for 5000 millis in \"MainThread\""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gap);
        EventLoopFreezeLogger logger;
        const qint64 base = EventLoopFreezeLogger::clockMillis();
        logger.onServiceAt(base);
        LogCapture warnings(QtWarningMsg);
        logger.onServiceAt(base + c.gap);
        // The next tick measures from the late one, so one stall is reported once.
        logger.onServiceAt(base + c.gap + 100);
        EXPECT_EQ(warnings.messages().join('|').toStdString(), c.expected.join('|').toStdString());
    }
}

TEST(EventLoopFreezeLoggerTest, FirstTickIsMeasuredFromConstructionThroughTheEventLoop)
{
    ThreadNameScope name("FreezeTestThread");
    LogCapture warnings(QtWarningMsg);
    EventLoopFreezeLogger logger;
    QThread::msleep(450); // the loop is blocked: the first tick comes at least 350 ms late
    ASSERT_TRUE(QTest::qWaitFor([&] { return !warnings.messages().isEmpty(); }, waitCeilingMs(30000)));

    const QRegularExpressionMatch match =
        QRegularExpression("^Freeze for (\\d+) millis in \"FreezeTestThread\"$").match(warnings.messages().first());
    ASSERT_TRUE(match.hasMatch()) << warnings.messages().first().toStdString();
    // Sleeping 450 ms less the 100 ms tick gives 350; the bound leaves 50 ms of slack.
    EXPECT_GE(match.captured(1).toLongLong(), 300);
}
