// The crash path for real: a child program faults in the ways that end a thread, and each crash must leave a
// crash report that names the fault, the thread and the functions of the call stack.
#include "test_timing.h"
#include "tsan_annotations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct CrashOutcome {
    std::unique_ptr<QTemporaryDir> dataHome = std::make_unique<QTemporaryDir>();
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    QByteArray standardError;
    QStringList reportPaths;
    QString logText;
};

CrashOutcome runCrashChild(const QString &mode)
{
    CrashOutcome outcome;
    const QTemporaryDir &dataHome = *outcome.dataHome;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
    // The test build runs under AddressSanitizer, which would catch these signals itself (and run its own
    // handlers on its own alternate stack). The child leaves them to the program, as a release build does.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       QStringLiteral("handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:"
                                      "handle_abort=0:use_sigaltstack=0:detect_leaks=0"));
    child.setProcessEnvironment(environment);
    const QString logDir = dataHome.filePath(QStringLiteral("logs"));
    // The child gives up waiting for its crash before the test gives up waiting for the child.
    child.start(QStringLiteral(TESMAR_CRASH_CHILD), {mode, logDir, QString::number(waitCeilingMs(20000))});
    EXPECT_TRUE(child.waitForFinished(waitCeilingMs(60000))) << mode.toStdString();
    outcome.exitStatus = child.exitStatus();
    outcome.standardError = child.readAllStandardError();

    const QDir reports(dataHome.filePath(QStringLiteral("Tesmar/Tesmar Server/crash_reports")));
    for (const QString &name : reports.entryList({QStringLiteral("*.log")}, QDir::Files))
        outcome.reportPaths << reports.filePath(name);
    for (const QString &name : QDir(logDir).entryList({QStringLiteral("*.log")}, QDir::Files)) {
        QFile file(QDir(logDir).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            outcome.logText += QString::fromUtf8(file.readAll());
    }
    return outcome;
}

QString readReport(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

struct CrashCase {
    const char *mode;
    const char *exceptionText;
    const char *threadName;
    const char *faultingFunction;  // the first frame of the call stack names it
};

void PrintTo(const CrashCase &crash, std::ostream *out)
{
    *out << crash.mode;
}

// The ThreadSanitizer build does not take the crash path: its runtime reports the handler's work inside the
// fault signal (allocations, locks) as signal-unsafe and ends the child with its own exit code before any report
// is written. The AddressSanitizer build runs these cases.
class CrashChildTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (TsanAnnotations::kEnabled)
            GTEST_SKIP() << "crash handling is not tested under ThreadSanitizer";
    }
};

class CrashReportTest : public CrashChildTest, public ::testing::WithParamInterface<CrashCase>
{
};

TEST_P(CrashReportTest, leavesReportNamingFaultThreadAndStack)
{
    const CrashCase &crash = GetParam();
    const CrashOutcome outcome = runCrashChild(QString::fromLatin1(crash.mode));
    EXPECT_EQ(outcome.exitStatus, QProcess::CrashExit) << outcome.standardError.toStdString();
    ASSERT_EQ(outcome.reportPaths.size(), 1) << outcome.standardError.toStdString();

    const QString report = readReport(outcome.reportPaths.first());
    EXPECT_TRUE(report.startsWith(
        QStringLiteral("Please, send this crash report to application manufacturer.\r\n\r\nTimestamp: ")));
    EXPECT_TRUE(report.contains(QStringLiteral("\r\nApplication: Tesmar Server\r\nVersion: 2.8.1.26070316\r\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("\r\nPlatform: ")));

    const QString body = report.section(QStringLiteral("\r\n\r\n"), 2);
    const QString expectedStart = QStringLiteral("Unable to continue because of a hardware or system error:\n\n\"")
        + QString::fromLatin1(crash.exceptionText) + QStringLiteral("\"\n\nThread: ")
        + QString::fromLatin1(crash.threadName) + QStringLiteral("\n\nCall stack:\n");
    EXPECT_TRUE(body.startsWith(expectedStart)) << body.toStdString();
    EXPECT_TRUE(body.endsWith(QStringLiteral("\n\nSorry, but this error is unrecoverable, application will be closed.")));

    // The walk begins at the fault, not in the signal handler: the faulting function comes first, or, for an
    // abort, right after the C library's frames. Each frame names the file of its module (the program, or the
    // shared library that holds the function in a build of shared libraries).
    const QString firstFrames = body.mid(expectedStart.size()).section(QLatin1Char('\n'), 0, 3);
    const QRegularExpression faultingFrame(
        QStringLiteral("(^|\n)/\\S+/(execution_monitor_crash_child|libexecution_monitor\\.so) - ")
        + QRegularExpression::escape(QString::fromLatin1(crash.faultingFunction)) + QStringLiteral("(\n|$)"));
    EXPECT_TRUE(firstFrames.contains(faultingFrame)) << body.toStdString();

    // Only the owner may read what the program wrote about itself.
    EXPECT_EQ(QFileInfo(outcome.reportPaths.first()).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);
    // The logger writes the crash as a critical line as well.
    EXPECT_TRUE(outcome.logText.contains(QStringLiteral("CoreCrashReporter::onCrashReport:")));
    EXPECT_TRUE(outcome.logText.contains(QString::fromLatin1(crash.exceptionText))) << outcome.logText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CrashReportTest,
    ::testing::Values(
        CrashCase {"simulate-current",
                   "The thread tried to read from or write to a virtual address that it does not have appropriate "
                   "access to.",
                   "Main Thread", "ExecutionMonitor::simulateCrashInCurrentThread()"},
        CrashCase {"simulate-worker",
                   "The thread tried to read from or write to a virtual address that it does not have appropriate "
                   "access to.",
                   "ExecutionMonitorCrashSimulatorWorkerThread", "ExecutionMonitor::simulateCrashInCurrentThread()"},
        CrashCase {"null-write",
                   "The thread tried to read from or write to a virtual address that it does not have appropriate "
                   "access to.",
                   "NullWriter", "crashChildWriteToNull()"},
        CrashCase {"stack-overflow", "The thread used up its stack.", "StackEater", "crashChildRecurse(int)"},
        CrashCase {"abort", "The program was aborted.", "Main Thread", "crashChildAbort()"},
        CrashCase {"divide-by-zero", "The thread tried to divide an integer value by an integer divisor of zero.",
                   "Main Thread", "crashChildDivideByZero(int)"}),
    [](const ::testing::TestParamInfo<CrashCase> &info) {
        return QString::fromLatin1(info.param.mode).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
    });

using CrashReportWithoutHandlerTest = CrashChildTest;
using CrashReportUnmonitoredThreadTest = CrashChildTest;

TEST_F(CrashReportWithoutHandlerTest, logsCrashTextAndStillEnds)
{
    const CrashOutcome outcome = runCrashChild(QStringLiteral("no-handler"));
    EXPECT_EQ(outcome.exitStatus, QProcess::CrashExit);
    EXPECT_TRUE(outcome.reportPaths.isEmpty());
    EXPECT_TRUE(outcome.standardError.contains("Unable to continue because of a hardware or system error:"));
    EXPECT_TRUE(outcome.logText.contains(QStringLiteral("ExecutionMonitorImpl::onUnhandledException:")));
}

TEST_F(CrashReportUnmonitoredThreadTest, keepsDefaultAction)
{
    const CrashOutcome outcome = runCrashChild(QStringLiteral("unmonitored-thread"));
    EXPECT_EQ(outcome.exitStatus, QProcess::CrashExit);
    EXPECT_TRUE(outcome.reportPaths.isEmpty());
    EXPECT_FALSE(outcome.standardError.contains("Unable to continue"));
}

} // namespace
