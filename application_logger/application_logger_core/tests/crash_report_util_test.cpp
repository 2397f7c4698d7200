/*
 * Checks how crash reports are written, named, listed and deleted. Some tests call CrashReportUtil
 * directly, others go through the logger, where critical messages of the category "crash" turn
 * into reports. The reports land in the temporary data location that the base fixture sets up, and
 * their header shows the application name and version set there.
 */
#include "application_logger_impl.h"
#include "core_crash_reporter.h"
#include "crash_report_util.h"
#include "logger_test_environment.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

using application_logger_impl::ApplicationLoggerImpl;
using application_logger_impl::CrashReportUtil;

namespace {

class CrashReportUtilTest : public LoggerTestEnvironment
{
protected:
    // ASSERT macros need a function returning void, so a failed open is recorded with EXPECT and
    // the result is empty.
    static QByteArray read(const QFileInfo &file)
    {
        QFile f(file.absoluteFilePath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

TEST_F(CrashReportUtilTest, writesHeaderThenTheTextAsItIs)
{
    EXPECT_EQ(CrashReportUtil::crashReportsDir().absolutePath(), crashReportsDirPath());
    // The bare \n and the non-ASCII letter show that the body is stored as UTF-8 without changing
    // its line ends.
    CrashReportUtil::handle(QStringLiteral("line one\nline two ü"));
    const QList<QFileInfo> reports = CrashReportUtil::crashReportFileNames();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^crash-\\d\\d-\\d\\d-\\d{4}-\\d\\d-\\d\\d-\\d\\d\\.log$"))
                    .match(reports.first().fileName())
                    .hasMatch());
    EXPECT_EQ(reports.first().permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);

    const QString text = QString::fromUtf8(read(reports.first()));
    const QRegularExpression layout(QStringLiteral(
        "^Please, send this crash report to application manufacturer\\.\\r\\n\\r\\n"
        "Timestamp: \\w{3} \\w{3} \\d{1,2} \\d\\d:\\d\\d:\\d\\d \\d{4} GMT\\r\\n"
        "Application: Tesmar Server\\r\\nVersion: 2\\.8\\.1\\.26070316\\r\\nPlatform: [^\\r\\n]+\\r\\n\\r\\n"
        "line one\\nline two ü$"));
    EXPECT_TRUE(layout.match(text).hasMatch()) << text.toStdString();
}

TEST_F(CrashReportUtilTest, reportsOfOneSecondDoNotReplaceEachOther)
{
    // Three reports in a row fall into one second, or at most two.
    for (int i = 0; i < 3; ++i)
        CrashReportUtil::handle(QStringLiteral("report %1").arg(i));
    const QList<QFileInfo> reports = CrashReportUtil::crashReportFileNames();
    ASSERT_EQ(reports.size(), 3);
    QStringList bodies;
    // The header holds two blank lines, one after the notice and one after the platform. Section 2
    // is therefore the body.
    for (const QFileInfo &report : reports)
        bodies << QString::fromUtf8(read(report)).section(QStringLiteral("\r\n\r\n"), 2);
    // Sorted, so the check does not depend on the order in which the reports are listed.
    bodies.sort();
    EXPECT_EQ(bodies, (QStringList {QStringLiteral("report 0"), QStringLiteral("report 1"), QStringLiteral("report 2")}));
}

TEST_F(CrashReportUtilTest, listsAndDeletesOnlyReports)
{
    // The files below are opened directly in this directory, and no other step here creates it.
    QDir dir = CrashReportUtil::crashReportsDir();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The second name sorts before the first but gets the later modification time, so the order
    // checked below is that of time, not of names. Its suffix "-2" must also be accepted as a
    // report name.
    const QStringList names {QStringLiteral("crash-01-02-2024-10-00-00.log"), QStringLiteral("crash-01-02-2024-09-00-00-2.log")};
    for (int i = 0; i < names.size(); ++i) {
        QFile file(dir.filePath(names.at(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(now.addSecs(-100 + i), QFileDevice::FileModificationTime));
    }
    QFile foreign(dir.filePath(QStringLiteral("notes.log")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.close();

    const QList<QFileInfo> reports = ApplicationLoggerImpl::instance()->crashReportFileNames();
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports.at(0).fileName(), names.at(0));
    EXPECT_EQ(reports.at(1).fileName(), names.at(1));

    ApplicationLoggerImpl::instance()->deleteCrashReports();
    EXPECT_TRUE(CrashReportUtil::crashReportFileNames().isEmpty());
    EXPECT_TRUE(foreign.exists());
}

TEST_F(CrashReportUtilTest, criticalMessagesOfCategoryCrashBecomeReports)
{
    ApplicationLoggerImpl::instance()->setConfig(fileConfig());

    // Qt drops the message before any handler sees it, so a disabled category yields no report.
    QLoggingCategory::setFilterRules(QStringLiteral("crash.critical=false"));
    CoreCrashReporter::onCrashReport(QStringLiteral("filtered out"));
    EXPECT_TRUE(CrashReportUtil::crashReportFileNames().isEmpty());
    // Filter rules hold for the whole process; left in place they would silence the messages below
    // as well.
    QLoggingCategory::setFilterRules(QString());

    CoreCrashReporter::onCrashReport(QStringLiteral("from the reporter\n\"quoted\""));
    // A separate category object with the same name: the name decides, not the object that
    // CoreCrashReporter uses.
    const QLoggingCategory otherSource("crash");
    qCCritical(otherSource) << "from elsewhere";
    qCWarning(otherSource) << "only a warning";

    QStringList bodies;
    for (const QFileInfo &report : CrashReportUtil::crashReportFileNames())
        bodies << QString::fromUtf8(read(report)).section(QStringLiteral("\r\n\r\n"), 2);
    bodies.sort();
    // Two bodies exactly: the warning made no report, and quotes and line breaks arrive unescaped.
    EXPECT_EQ(bodies, (QStringList {QStringLiteral("from elsewhere"), QStringLiteral("from the reporter\n\"quoted\"")}));
}

} // namespace
