#pragma once

#include "application_logger.h"

#include <QByteArrayList>
#include <QList>
#include <QRegExp>

#include <mutex>

namespace application_logger_impl {

// The one application logger. Messages arrive on any thread; one recursive mutex serialises their writing
// and the configuration (recursive, because setConfig logs while it holds it).
class ApplicationLoggerImpl : public ApplicationLogger
{
    Q_OBJECT

public:
    // The logger, created on the first call; from then on it receives every message of the process.
    static ApplicationLogger *instance();

    ~ApplicationLoggerImpl() override;

    ApplicationLoggerConfig config() const override;
    void setConfig(const ApplicationLoggerConfig &config) override;
    QString newCrashReportFileName() const override;
    void deleteCrashReports() override;
    QString bufferedLogText(int maxLength) const override;
    QList<QFileInfo> logFileNames() const override;
    QList<QFileInfo> crashReportFileNames() const override;
    QDir logsDir() const override;
    QDir crashReportsDir() const override;

    // The wildcard patterns of a filter text: one per line, empty lines and lines starting with "#" skipped.
    static QList<QRegExp> buildFilters(const QString &filterText);
    // True when the short function name begins with a match of one of the patterns.
    static bool matchesFilters(QList<QRegExp> &filters, const QString &shortFunctionName);
    // True for a name that the logger gives to its files ("yyyy-MM-dd-hh-mm-ss-zzz.log").
    static bool isLogFileName(const QString &fileName);

    static constexpr qsizetype maxBufferSizeInBytes = 1048576;

private:
    ApplicationLoggerImpl();

    static void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);
    void writeToConsole(const QByteArray &bytes, LogSeverity severity);
    void writeToLogFile(const QByteArray &bytes);
    void appendToBuffer(const QByteArray &bytes);
    void closeLogFile();

    // A standard mutex, which the thread sanitizer sees (it does not see the ones inside Qt): lines come from
    // every thread.
    mutable std::recursive_mutex m_mutex;
    ApplicationLoggerConfig m_config;
    QList<QRegExp> m_filters;
    QByteArrayList m_buffer;
    qsizetype m_bufferSize = 0;
    int m_logFile = -1;
    qint64 m_logFileSize = 0;
};

} // namespace application_logger_impl
