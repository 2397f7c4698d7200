/*
 * Checks the statistician by the text it logs. Most cases feed exact times to addProcessingTime,
 * so the warning limit, the sums, the order and the truncation are tested without waiting. Real
 * time enters in two places: the start and finish pair, and the periodic timer, which is shortened
 * for the purpose.
 */
#include "network_message_statistician.h"

#include "log_capture.h"
#include "test_timing.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using client_server_protocol::NetworkMessageType;

namespace {

const QString kSlowText = QStringLiteral("milliseconds by processing:");

// The one report line that dump() logs now.
QString report(NetworkMessageStatistician &statistician)
{
    // The capture has to be in place before dump runs, because the line is logged during that
    // call.
    LogCapture capture(QtDebugMsg);
    statistician.dump();
    return capture.single();
}

TEST(NetworkMessageStatisticianTest, WarnsAboutMessagesFrom51Milliseconds)
{
    // The rows lie on both sides of the limit: 50999999 stays silent and one nanosecond more
    // warns. 51999999 / 1000000 is cut to 51, not rounded to 52. The quotes around the type are
    // part of the output, as QDebug writes strings quoted.
    const struct
    {
        qint64 nanoseconds;
        QString warning; // empty: no warning
    } cases[] = {
        {0, QString()},
        {50900000, QString()},
        {50999999, QString()},
        {51000000, QStringLiteral("51 milliseconds by processing: \"LoginRequest\"")},
        {51999999, QStringLiteral("51 milliseconds by processing: \"LoginRequest\"")},
        {2500000000, QStringLiteral("2500 milliseconds by processing: \"LoginRequest\"")},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.nanoseconds);
        NetworkMessageStatistician statistician(nullptr);
        LogCapture capture(QtWarningMsg);
        statistician.addProcessingTime(NetworkMessageType::LoginRequest, row.nanoseconds);
        if (row.warning.isEmpty())
            EXPECT_TRUE(capture.isEmpty()) << capture.text().toStdString();
        else
            EXPECT_EQ(capture.single(), row.warning);
    }
}

TEST(NetworkMessageStatisticianTest, ReportsEachTypeSlowestFirstAndStartsAfresh)
{
    NetworkMessageStatistician statistician(nullptr);
    // This type comes first and has the most messages, yet is reported second: 80 * 50000 ns is 4
    // ms against 120 ms for three logins, which shows that total time decides the order.
    for (int i = 0; i < 80; ++i)
        statistician.addProcessingTime(NetworkMessageType::TcpPingRequest, 50000); // 4 ms together
    statistician.addProcessingTime(NetworkMessageType::LoginRequest, 40000000);
    statistician.addProcessingTime(NetworkMessageType::LoginRequest, 40000000);
    statistician.addProcessingTime(NetworkMessageType::LoginRequest, 40999999); // 120.999999 ms: 120
    statistician.addProcessingTime(NetworkMessageType::TextMessagesRequest, 999999); // below 1 ms: 0

    EXPECT_EQ(report(statistician),
              QStringLiteral("\"NetworkMessageStatistician[LoginRequest:3:120, TcpPingRequest:80:4, "
                             "TextMessagesRequest:1:0]\""));
    // A period without messages logs nothing.
    {
        LogCapture capture(QtDebugMsg);
        statistician.dump();
        EXPECT_TRUE(capture.isEmpty()) << capture.text().toStdString();
    }

    // Count 1 rather than 81, and 1 ms rather than 5, prove that the first report dropped the old
    // record.
    statistician.addProcessingTime(NetworkMessageType::TcpPingRequest, 1000000);
    EXPECT_EQ(report(statistician), QStringLiteral("\"NetworkMessageStatistician[TcpPingRequest:1:1]\""));
}

TEST(NetworkMessageStatisticianTest, ReportCarriesTheOwnersName)
{
    NetworkMessageStatistician statistician(nullptr);
    // Replaces the name set in the constructor; dump reads the object name anew for each report.
    statistician.setObjectName(QStringLiteral("UdpNetworkMessageStatistician"));
    statistician.addProcessingTime(NetworkMessageType::TcpPingRequest, 3000000);
    EXPECT_EQ(report(statistician), QStringLiteral("\"UdpNetworkMessageStatistician[TcpPingRequest:1:3]\""));
}

TEST(NetworkMessageStatisticianTest, TimesTheMessageBetweenStartAndFinish)
{
    NetworkMessageStatistician statistician(nullptr);
    LogCapture capture(QtWarningMsg);

    // Never started: counted without time, and never slow.
    statistician.onProcessingFinished(NetworkMessageType::TcpPingRequest);
    EXPECT_TRUE(capture.isEmpty());

    statistician.onProcessingStarted();
    // 60 ms lies above the 51 ms limit, so this message must produce a warning.
    QThread::msleep(60);
    statistician.onProcessingFinished(NetworkMessageType::LoginRequest);
    ASSERT_EQ(capture.size(), 1) << capture.text().toStdString();
    // Split at spaces, the warning has five parts: the number, three words of fixed text and the
    // quoted type. The number is checked only from below, since a sleep can last longer than
    // asked.
    const QStringList parts = capture.single().split(QLatin1Char(' '));
    ASSERT_EQ(parts.size(), 5);
    EXPECT_GE(parts.at(0).toLongLong(), 60);
    EXPECT_EQ(parts.mid(1).join(QLatin1Char(' ')), kSlowText + QStringLiteral(" \"LoginRequest\""));

    // A fresh start times the next message alone: no warning, unless this thread itself was held up that long
    // between the two calls (the measured span encloses the statistician's).
    QElapsedTimer span;
    span.start();
    statistician.onProcessingStarted();
    statistician.onProcessingFinished(NetworkMessageType::LoginRequest);
    // The one entry expected here is the warning from the sleep above. A second one after a short
    // span would mean that the timing still ran from the old start.
    if (span.nsecsElapsed() <= 50999999)
        EXPECT_EQ(capture.size(), 1);
    else
        EXPECT_LE(capture.size(), 2);

    const QString line = report(statistician);
    // The login total depends on real time, so the line is compared only up to that figure and
    // from the next entry on.
    EXPECT_TRUE(line.startsWith(QStringLiteral("\"NetworkMessageStatistician[LoginRequest:2:"))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral(", TcpPingRequest:1:0]\""))) << line.toStdString();
}

TEST(NetworkMessageStatisticianTest, ItsTimerReportsEveryMinute)
{
    NetworkMessageStatistician statistician(nullptr);
    // The timer is a private member, but as a child of the statistician it can be found from
    // outside.
    const QList<QTimer *> timers = statistician.findChildren<QTimer *>();
    ASSERT_EQ(timers.size(), 1);
    QTimer *timer = timers.first();
    EXPECT_EQ(timer->interval(), 60000);
    EXPECT_FALSE(timer->isSingleShot());
    EXPECT_TRUE(timer->isActive());

    // The same timer, shortened, fires the report and keeps running.
    statistician.addProcessingTime(NetworkMessageType::LoginRequest, 2000000);
    timer->setInterval(1);
    LogCapture capture(QtDebugMsg);
    // The spy connects after the constructor connected dump, and Qt calls slots in the order of
    // connection, so the report is already logged when the spy notices the timeout.
    QSignalSpy fired(timer, &QTimer::timeout);
    ASSERT_TRUE(fired.wait(waitCeilingMs(5000)));
    ASSERT_GE(capture.size(), 1);
    EXPECT_EQ(capture.messages().first(), QStringLiteral("\"NetworkMessageStatistician[LoginRequest:1:2]\""));
    EXPECT_TRUE(timer->isActive());
}

} // namespace
