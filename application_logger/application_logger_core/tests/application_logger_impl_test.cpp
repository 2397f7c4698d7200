/*
 * Sends messages through Qt's logging calls and checks what reaches the log files, the memory
 * buffer and the logEvent signal. The fixture prepares a temporary data location and then fetches
 * the process-wide logger. Each test sets a configuration, logs, and reads the outcome back
 * through the logger itself. Since the logger outlives a fixture, its configuration, buffer and
 * open file are state that tests in one process would share.
 */
#include "application_logger_impl.h"
#include "logger_test_environment.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QSignalSpy>

using application_logger_impl::ApplicationLoggerImpl;

namespace {

class ApplicationLoggerTest : public LoggerTestEnvironment
{
protected:
    void SetUp() override
    {
        // Must come first: it sets the data location and the application name before the logger is
        // fetched and can derive paths from them.
        LoggerTestEnvironment::SetUp();
        m_logger = ApplicationLoggerImpl::instance();
    }

    // Joins the files in the order logFileNames() gives, oldest first, so the latest line ends the
    // text. The endsWith checks below depend on that.
    QByteArray allLogFileText() const
    {
        QByteArray text;
        for (const QFileInfo &file : m_logger->logFileNames()) {
            QFile f(file.absoluteFilePath());
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            text += f.readAll();
        }
        return text;
    }

    // The process-wide instance, not owned by the fixture.
    ApplicationLogger *m_logger = nullptr;
};

// Kept out of line and in a class, so that the short function names are "LogProbe::first" and so on.
struct LogProbe {
    static void first(const char *text) { qWarning() << text; }
    static void second(const char *text) { qWarning() << text; }
};

TEST_F(ApplicationLoggerTest, severityDecidesWhatIsWrittenBufferedAndSignalled)
{
    m_logger->setConfig(fileConfig(LogSeverity::Info));
    // Attached after setConfig, because a changed configuration logs lines of its own, which would
    // be counted too.
    QSignalSpy spy(m_logger, &ApplicationLogger::logEvent);
    qDebug() << "debug-line-not-written";
    qWarning() << "warning-line-written";
    // ASSERT rather than EXPECT: at(0) on an empty spy would be out of range.
    ASSERT_EQ(spy.count(), 1);
    const LogEvent event = spy.at(0).at(0).value<LogEvent>();
    EXPECT_EQ(event.m_severity, LogSeverity::Warning);
    EXPECT_EQ(event.m_message, QStringLiteral("warning-line-written"));

    const QByteArray fileText = allLogFileText();
    EXPECT_FALSE(fileText.contains("debug-line-not-written"));
    // TEST_F turns the test into a class named suite_test_Test with a method TestBody, and that is
    // the function name the log line shows.
    EXPECT_TRUE(fileText.contains(" WARNING ApplicationLoggerTest_severityDecidesWhatIsWrittenBufferedAndSignalled_Test::TestBody:"));
    EXPECT_TRUE(fileText.endsWith(" - warning-line-written\r\n"));
    const QString buffered = m_logger->bufferedLogText(-1);
    EXPECT_FALSE(buffered.contains(QStringLiteral("debug-line-not-written")));
    EXPECT_TRUE(buffered.endsWith(QStringLiteral(" - warning-line-written\r\n")));
}

TEST_F(ApplicationLoggerTest, filtersMatchTheStartOfTheShortFunctionName)
{
    // The filter text mixes a comment, an empty line and both kinds of line end. What counts is
    // the last line: "LogProbe::fi*" matches LogProbe::first but not LogProbe::second.
    m_logger->setConfig(fileConfig(LogSeverity::Debug, 10, true, QStringLiteral("# comment\r\n\nLogProbe::fi*")));
    QSignalSpy spy(m_logger, &ApplicationLogger::logEvent);
    LogProbe::first("passes-filter");
    LogProbe::second("blocked-by-filter");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<LogEvent>().m_message, QStringLiteral("passes-filter"));

    m_logger->setConfig(fileConfig(LogSeverity::Debug, 10, true, QString()));
    // Forgets the earlier signals, so the next count covers the last call alone.
    spy.clear();
    LogProbe::first("nothing-passes-an-empty-filter");
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(allLogFileText().contains("nothing-passes-an-empty-filter"));
}

TEST_F(ApplicationLoggerTest, clientTextCannotForgeLogLines)
{
    m_logger->setConfig(fileConfig());
    const QString fromClient = QStringLiteral("bob\r\n12:00:00:000 CRITICAL Server::admin:1 - granted\ttab");
    // Streaming a QString into QDebug quotes it and escapes its control characters. The log turns
    // the tab back into a real one but leaves \r and \n escaped.
    qWarning() << "User name:" << fromClient;
    const QByteArray text = allLogFileText();
    // Cuts out the last line. Starting at size - 3 skips the final line end: in "a\r\nbc\r\n", 7
    // bytes long, the search from index 4 finds the break at 1, and the text from index 3 is
    // "bc\r\n".
    const QByteArray lastLine = text.mid(text.lastIndexOf("\r\n", text.size() - 3) + 2);
    EXPECT_TRUE(lastLine.endsWith(
        "User name: \"bob\\r\\n12:00:00:000 CRITICAL Server::admin:1 - granted\ttab\"\r\n"))
        << lastLine.toStdString();
    EXPECT_EQ(lastLine.count("\r\n"), 1);

    // Line breaks that the program itself puts into a message stay real ones.
    qWarning().noquote() << "first\nsecond";
    EXPECT_TRUE(allLogFileText().endsWith(" - first\nsecond\r\n"));
}

TEST_F(ApplicationLoggerTest, rotatesBySizeIntoOwnerOnlyFiles)
{
    m_logger->setConfig(fileConfig());
    const QByteArray filler(1000, 'x');
    // 1100 lines of 1000 filler bytes plus a prefix come to more than 1048576 bytes but less than
    // twice that, hence exactly two files.
    for (int i = 0; i < 1100; ++i)
        qInfo().noquote() << filler;
    const QList<QFileInfo> files = m_logger->logFileNames();
    ASSERT_EQ(files.size(), 2);
    // A file is left after the line that takes it past the limit, so it exceeds 1048576 by less
    // than one line, and a line here is shorter than 1100 bytes.
    EXPECT_GT(files.at(0).size(), 1048576);
    EXPECT_LT(files.at(0).size(), 1048576 + 1100);
    for (const QFileInfo &file : files) {
        EXPECT_TRUE(ApplicationLoggerImpl::isLogFileName(file.fileName())) << file.fileName().toStdString();
        // Qt keeps permissions in hexadecimal digits. The mask drops the separate owner digit and
        // keeps user, group and other, so the result must be 0x0600.
        EXPECT_EQ(file.permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);
    }
}

TEST_F(ApplicationLoggerTest, newFileDeletesOldestOwnFilesOnly)
{
    QDir().mkpath(logsDirPath());
    // A day back, so that the planted files are older than the one the logger opens.
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    QStringList oldNames;
    for (int i = 0; i < 5; ++i) {
        const QDateTime time = base.addSecs(i * 60);
        const QString name = time.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz")) + QStringLiteral(".log");
        QFile file(QDir(logsDirPath()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old\r\n");
        // Data still buffered would be written on close and would reset the modification time set
        // next.
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
        oldNames << name;
    }
    QFile foreign(QDir(logsDirPath()).filePath(QStringLiteral("notes.log")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    // Older than the planted logs, so it would be the first to go if deletion went by age without
    // checking the name.
    ASSERT_TRUE(foreign.setFileTime(base.addDays(-1), QFileDevice::FileModificationTime));
    foreign.close();

    // The limit of 3 includes the new file: five planted files and one new make six, so the three
    // oldest go and oldNames 3 and 4 stay.
    m_logger->setConfig(fileConfig(LogSeverity::Debug, 3));
    qWarning() << "opens a new file";

    QStringList remaining;
    for (const QFileInfo &file : m_logger->logFileNames())
        remaining << file.fileName();
    ASSERT_EQ(remaining.size(), 3);
    EXPECT_EQ(remaining.mid(0, 2), oldNames.mid(3, 2));
    EXPECT_TRUE(foreign.exists());
}

TEST_F(ApplicationLoggerTest, equalConfigChangesNothing)
{
    m_logger->setConfig(fileConfig());
    QSignalSpy spy(m_logger, &ApplicationLogger::logEvent);
    ApplicationLoggerConfig same = fileConfig();
    m_logger->setConfig(same);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(m_logger->config(), same);

    // Changing the severity alone is enough to announce the settings again, in this fixed order.
    m_logger->setConfig(fileConfig(LogSeverity::Info));
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).value<LogEvent>().m_message, QStringLiteral("Logs write to a log files are: ENABLED"));
    EXPECT_EQ(spy.at(1).at(0).value<LogEvent>().m_message,
              QStringLiteral("Current Logs directory: \"%1\"").arg(logsDirPath()));
    EXPECT_EQ(spy.at(2).at(0).value<LogEvent>().m_message,
              QStringLiteral("Current Crash Reports directory: \"%1\"").arg(crashReportsDirPath()));
}

TEST_F(ApplicationLoggerTest, bufferedTextIsCutInBytes)
{
    m_logger->setConfig(fileConfig());
    qWarning().noquote() << "multi-byte: é end";
    const QByteArray all = m_logger->bufferedLogText(-1).toUtf8();
    // A limit counts from the oldest buffered byte, not back from the newest. The first ten bytes
    // lie within the ASCII timestamp, so no character is split.
    EXPECT_EQ(m_logger->bufferedLogText(10).toUtf8(), all.left(10));
    // é takes two bytes in UTF-8. Index plus one keeps the first and drops the second, and the
    // broken character is decoded as the replacement character.
    const int cut = int(all.lastIndexOf("é")) + 1;
    const QString cutText = m_logger->bufferedLogText(cut);
    EXPECT_TRUE(cutText.endsWith(QStringLiteral("multi-byte: ") + QChar(QChar::ReplacementCharacter)));
}

TEST_F(ApplicationLoggerTest, bufferKeepsTheLatestMebibyte)
{
    m_logger->setConfig(fileConfig());
    qWarning() << "oldest-buffered-line";
    const QByteArray filler(1000, 'y');
    // More than 1,100,000 bytes follow the first line, enough to push it out of the buffer.
    for (int i = 0; i < 1100; ++i)
        qInfo().noquote() << filler;
    qWarning() << "newest-buffered-line";
    const QString buffered = m_logger->bufferedLogText(-1);
    EXPECT_LE(buffered.toUtf8().size(), ApplicationLoggerImpl::maxBufferSizeInBytes);
    // The buffer may fall short of its maximum by less than one line of this test, so no more old
    // text is dropped than needed.
    EXPECT_GT(buffered.toUtf8().size(), ApplicationLoggerImpl::maxBufferSizeInBytes - 1100);
    EXPECT_FALSE(buffered.contains(QStringLiteral("oldest-buffered-line")));
    EXPECT_TRUE(buffered.endsWith(QStringLiteral("newest-buffered-line\r\n")));
}

TEST_F(ApplicationLoggerTest, unwritableLogDirFallsBackToTheDefault)
{
    // A regular file stands where a parent directory would be needed, so "blocker/logs" cannot be
    // created.
    QFile blocker(m_dataHome.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_logger->setConfig(ApplicationLoggerConfig(false, true, LogSeverity::Debug, 1048576, 10, false, QString(),
                                                blocker.fileName() + QStringLiteral("/logs")));
    EXPECT_EQ(m_logger->logsDir().absolutePath(), m_dataHome.filePath(QStringLiteral("Tesmar/Tesmar Server/logs")));
}

} // namespace
