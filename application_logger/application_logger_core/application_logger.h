#pragma once

#include "application_logger_config.h"
#include "log_event.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>

// The process-wide sink of Qt's message logging: console, debugger, rotated log files, an in-memory buffer
// of the latest lines, and the crash reports. The one instance is
// application_logger_impl::ApplicationLoggerImpl::instance ().
class ApplicationLogger : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual ApplicationLoggerConfig config() const = 0;
    virtual void setConfig(const ApplicationLoggerConfig &config) = 0;
    virtual QString newCrashReportFileName() const = 0;
    virtual void deleteCrashReports() = 0;
    // The buffered lines, cut to their first maxLength bytes (all of them when maxLength is negative).
    virtual QString bufferedLogText(int maxLength) const = 0;
    // The log files of the current configuration, oldest first.
    virtual QList<QFileInfo> logFileNames() const = 0;
    // The crash-report files, oldest first.
    virtual QList<QFileInfo> crashReportFileNames() const = 0;
    virtual QDir logsDir() const = 0;
    virtual QDir crashReportsDir() const = 0;

signals:
    // Emitted on the logging thread for every line that is written.
    void logEvent(const LogEvent &logEvent);
};
