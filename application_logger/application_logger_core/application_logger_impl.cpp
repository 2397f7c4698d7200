/*
 * Takes in Qt's messages, drops those that the severity limit or the function filters exclude, and
 * hands each remaining line to the console, the current log file, the memory buffer and the
 * logEvent signal, in that order. Qt calls messageHandler, which forwards to handleMessage on the
 * logging thread. The configuration, the filters, the buffer and the file descriptor are shared by
 * all threads and are used under m_mutex. Log files are opened lazily by the first line that needs
 * one, and old ones are removed at that moment.
 */
#include "application_logger_impl.h"

#include "crash_report_util.h"
#include "debugger_output_posix.h"
#include "owner_only_file.h"
#include "string_util.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace application_logger_impl {

namespace {

// Must equal the category name in core_crash_reporter.cpp: this text is all that marks a message
// as a crash report.
const char crashCategoryName[] = "crash";
const QString logFileSuffix = QStringLiteral(".log");

// The rotation deletes files that match this pattern, so it must accept the names made in
// writeToLogFile and refuse other ".log" files in the same directory.
const QRegularExpression &logFileNamePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}-\\d{2}-\\d{2}-\\d{2}-\\d{3}\\.log$"));
    return pattern;
}

// Registered as a post routine, so it runs while QCoreApplication is being destroyed; later
// messages go to Qt's default handler.
void restoreDefaultMessageHandler()
{
    qInstallMessageHandler(nullptr);
}

// Tries the configured directory, then "logs" under the application data, then the working
// directory. A configured path that cannot be created is passed over without an error, so the
// result can differ from the configuration.
QDir logsDirOf(const ApplicationLoggerConfig &config)
{
    if (!config.m_logsDirPath.isEmpty()) {
        const QString path = QDir::toNativeSeparators(config.m_logsDirPath);
        if (QDir().mkpath(path))
            return QDir(path);
    }
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!base.isEmpty()) {
        const QString path = QDir::toNativeSeparators(base + QStringLiteral("/logs"));
        if (QDir().mkpath(path))
            return QDir(path);
    }
    return QDir(QDir::currentPath());
}

QList<QFileInfo> logFilesIn(const QDir &dir)
{
    // QDir::Time lists the newest file first and Reversed turns that round, which lets
    // writeToLogFile delete from the front of the list.
    const QFileInfoList entries =
        dir.entryInfoList({QLatin1Char('*') + logFileSuffix}, QDir::Files, QDir::Time | QDir::Reversed);
    QList<QFileInfo> files;
    for (const QFileInfo &entry : entries) {
        if (ApplicationLoggerImpl::isLogFileName(entry.fileName()))
            files.append(entry);
    }
    return files;
}

} // namespace

ApplicationLogger *ApplicationLoggerImpl::instance()
{
    // A local static is constructed once even when several threads make the first call together.
    static ApplicationLoggerImpl logger;
    return &logger;
}

ApplicationLoggerImpl::ApplicationLoggerImpl()
{
    // logEvent is emitted on whichever thread logs, and a queued connection to a receiver on
    // another thread can carry only a registered type.
    qRegisterMetaType<LogEvent>("LogEvent");
    // The default is taken silently: the program hands over its own configuration right after this first use,
    // and the lines of the default (files on) would only be contradicted by the next ones, before the handler
    // even exists. The configuration the program sets is the one the log describes, once.
    m_config = ApplicationLoggerConfig::defaultConfig();
    m_filters = buildFilters(m_config.m_filterText);
    // Installed after m_config and m_filters are filled, because messages can arrive from this
    // point on.
    qInstallMessageHandler(&ApplicationLoggerImpl::messageHandler);
    qAddPostRoutine(&restoreDefaultMessageHandler);
}

ApplicationLoggerImpl::~ApplicationLoggerImpl()
{
    // Messages of later static destructors must not reach a destroyed logger.
    qInstallMessageHandler(nullptr);
    closeLogFile();
}

ApplicationLoggerConfig ApplicationLoggerImpl::config() const
{
    // The copy is made while the lock is held, so the caller gets the values of one setConfig call
    // and not a mix of two.
    const std::lock_guard<std::recursive_mutex> locker(m_mutex);
    return m_config;
}

void ApplicationLoggerImpl::setConfig(const ApplicationLoggerConfig &config)
{
    const std::lock_guard<std::recursive_mutex> locker(m_mutex);
    if (config == m_config)
        return;
    // Stored before the lines below are logged: they come back through handleMessage on this same
    // thread and are already filtered and routed by the new configuration.
    m_config = config;
    m_filters = buildFilters(config.m_filterText);
    qInfo() << "Logs write to a log files are:" << (config.m_fileEnabled ? "ENABLED" : "DISABLED");
    if (config.m_fileEnabled)
        qInfo() << "Current Logs directory:" << logsDirOf(config).absolutePath();
    qInfo() << "Current Crash Reports directory:" << CrashReportUtil::crashReportsDir().absolutePath();
}

QString ApplicationLoggerImpl::newCrashReportFileName() const
{
    return CrashReportUtil::newCrashReportFileName();
}

void ApplicationLoggerImpl::deleteCrashReports()
{
    CrashReportUtil::deleteCrashReports();
}

QString ApplicationLoggerImpl::bufferedLogText(int maxLength) const
{
    const std::lock_guard<std::recursive_mutex> locker(m_mutex);
    QByteArray text;
    text.reserve(m_bufferSize);
    for (const QByteArray &line : m_buffer)
        text += line;
    // The cut comes before the decoding, so maxLength counts UTF-8 bytes and not characters; 0
    // gives an empty text.
    if (maxLength >= 0 && maxLength < text.size())
        text.truncate(maxLength);
    return QString::fromUtf8(text);
}

QList<QFileInfo> ApplicationLoggerImpl::logFileNames() const
{
    const std::lock_guard<std::recursive_mutex> locker(m_mutex);
    return logFilesIn(logsDirOf(m_config));
}

QList<QFileInfo> ApplicationLoggerImpl::crashReportFileNames() const
{
    const std::lock_guard<std::recursive_mutex> locker(m_mutex);
    return CrashReportUtil::crashReportFileNames();
}

QDir ApplicationLoggerImpl::logsDir() const
{
    const std::lock_guard<std::recursive_mutex> locker(m_mutex);
    return logsDirOf(m_config);
}

QDir ApplicationLoggerImpl::crashReportsDir() const
{
    return CrashReportUtil::crashReportsDir();
}

QList<QRegExp> ApplicationLoggerImpl::buildFilters(const QString &filterText)
{
    // A text of three lines, "Foo*", "#Bar" and an empty one, gives a single pattern, "Foo*".
    QList<QRegExp> filters;
    for (const QString &part : StringUtil::splitLines(filterText)) {
        if (part.isEmpty() || part.startsWith(QLatin1Char('#')))
            continue;
        filters.append(QRegExp(part, Qt::CaseSensitive, QRegExp::Wildcard));
    }
    return filters;
}

bool ApplicationLoggerImpl::matchesFilters(QList<QRegExp> &filters, const QString &shortFunctionName)
{
    // Only a match at position 0 counts, and it need not reach the end: "Logger::set" matches
    // "Logger::setConfig" but not "MyLogger::setConfig". An empty list matches nothing, so an
    // enabled filter without patterns drops every message.
    for (QRegExp &filter : filters) {
        if (filter.indexIn(shortFunctionName, 0) == 0)
            return true;
    }
    return false;
}

bool ApplicationLoggerImpl::isLogFileName(const QString &fileName)
{
    return logFileNamePattern().match(fileName).hasMatch();
}

void ApplicationLoggerImpl::messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Qt takes a plain function, so this static one finds the object through instance (). The cast
    // holds because instance () returns the one ApplicationLoggerImpl.
    static_cast<ApplicationLoggerImpl *>(instance())->handleMessage(type, context, message);
}

void ApplicationLoggerImpl::handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Comes before the lock, the severity limit and the filters, so the report file is written
    // whatever the configuration says and without waiting for a thread that holds m_mutex. The
    // message then goes on as an ordinary log line.
    if (type == QtCriticalMsg && context.category && std::strcmp(context.category, crashCategoryName) == 0)
        CrashReportUtil::handle(message);

    // The event takes its time before the lock, so lines of two threads can be written in a
    // different order than their times suggest.
    const LogEvent event = LogEvent::fromMessage(type, context, message);

    const std::lock_guard<std::recursive_mutex> locker(m_mutex);
    // A larger number is less severe: with the limit at Warning (2), Info (3) is dropped and
    // Critical (1) passes.
    if (m_config.m_severity.toInt() < event.m_severity.toInt())
        return;
    if (m_config.m_filterEnabled && !matchesFilters(m_filters, event.shortFunctionName()))
        return;

    // The line is formatted only now, so a dropped message does not pay for it. The reference
    // points into event, which lives until the end of this method.
    const QByteArray &line = event.formattedLine();
    QByteArray bytes;
    bytes.reserve(line.size() + 2);
    bytes += line;
    bytes += "\r\n";
    if (m_config.m_consoleEnabled)
        writeToConsole(bytes, event.m_severity);
    if (m_config.m_fileEnabled)
        writeToLogFile(bytes);
    appendToBuffer(bytes);
    // The mutex is still held here, so a directly connected slot keeps other logging threads
    // waiting until it returns.
    emit logEvent(event);
}

void ApplicationLoggerImpl::writeToConsole(const QByteArray &bytes, LogSeverity severity)
{
    if (DebuggerOutput::isDebuggerAttached())
        DebuggerOutput::write(bytes);
    // Fatal, Critical and Warning (0 to 2) go to standard error, Info and Debug to standard
    // output.
    if (severity.toInt() <= LogSeverity::Warning) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    } else {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        // Standard output is buffered when it is a pipe or a file; without the flush, lines could
        // lag behind or be lost in a crash.
        std::fflush(stdout);
    }
}

void ApplicationLoggerImpl::writeToLogFile(const QByteArray &bytes)
{
    // The size is tested before the line is written, so a file may exceed the limit by the line that crossed it.
    if (m_logFile >= 0 && m_logFileSize > m_config.m_maxFileSizeInBytes)
        closeLogFile();

    if (m_logFile < 0) {
        const QDir dir = logsDirOf(m_config);
        // UTC does not jump back when daylight saving time ends, so the names keep following the
        // order of creation.
        const QString name = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz"))
            + logFileSuffix;
        const QString path = QDir::toNativeSeparators(dir.absolutePath() + QLatin1Char('/') + name);
        m_logFile = OwnerOnlyFile::createNew(QFile::encodeName(path).constData());
        // This line is then missing from the files, but m_logFile stays negative and the next line
        // tries again.
        if (m_logFile < 0)
            return;
        m_logFileSize = 0;
        // The new file already exists and is counted: with a limit of 10 and 11 files found, the
        // oldest one goes.
        QList<QFileInfo> files = logFilesIn(dir);
        while (files.size() > m_config.m_maxFileCount) {
            QFile::remove(files.takeFirst().absoluteFilePath());
        }
    }

    // A write that reports nothing written closes the file, so that the next line begins a new one; an error
    // leaves it open.
    const char *data = bytes.constData();
    size_t remaining = size_t(bytes.size());
    while (remaining > 0) {
        // write may take only part of the bytes, so the loop moves on by what was written. Adding
        // that to m_logFileSize spares asking the system for the size on each line.
        const ssize_t written = ::write(m_logFile, data, remaining);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (written == 0) {
            closeLogFile();
            return;
        }
        m_logFileSize += written;
        data += written;
        remaining -= size_t(written);
    }
}

void ApplicationLoggerImpl::appendToBuffer(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    m_bufferSize += bytes.size();
    // m_bufferSize equals the sum of the buffered sizes. The oldest lines go first, and a single
    // line above the limit removes itself too, leaving an empty buffer.
    while (!m_buffer.isEmpty() && m_bufferSize > maxBufferSizeInBytes) {
        m_bufferSize -= m_buffer.first().size();
        m_buffer.removeFirst();
    }
}

void ApplicationLoggerImpl::closeLogFile()
{
    // Does nothing when no file is open. The value -1 makes writeToLogFile create a new file for
    // the next line.
    if (m_logFile >= 0) {
        ::close(m_logFile);
        m_logFile = -1;
        m_logFileSize = 0;
    }
}

} // namespace application_logger_impl
