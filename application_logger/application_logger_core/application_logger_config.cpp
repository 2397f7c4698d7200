/*
 * Builds and compares the value that tells the logger what to write and where. The full
 * constructor brings both limits into range, so code that gets a configuration built by it needs
 * no range check of its own.
 */
#include "application_logger_config.h"

#include <algorithm>

// A maxFileCount of 0 becomes 1, and a maxFileSizeInBytes of 1000 becomes 1048576.
ApplicationLoggerConfig::ApplicationLoggerConfig(bool consoleEnabled, bool fileEnabled, LogSeverity severity,
                                                 qint64 maxFileSizeInBytes, qint32 maxFileCount,
                                                 bool filterEnabled, const QString &filterText,
                                                 const QString &logsDirPath)
    : m_isNull(false)
    , m_consoleEnabled(consoleEnabled)
    , m_fileEnabled(fileEnabled)
    , m_severity(severity)
    , m_maxFileSizeInBytes(std::clamp(maxFileSizeInBytes, minFileSizeLimit, maxFileSizeLimit))
    , m_maxFileCount(std::clamp(maxFileCount, minFileCountLimit, maxFileCountLimit))
    , m_filterEnabled(filterEnabled)
    , m_filterText(filterText)
    , m_logsDirPath(logsDirPath)
{
}

ApplicationLoggerConfig ApplicationLoggerConfig::defaultConfig()
{
    return ApplicationLoggerConfig(true, true, LogSeverity::Debug, 1048576, 10, false, QString(), QString());
}

// setConfig drops a configuration that compares equal, so a field added to the struct must be
// compared here too, or a change of it alone would be ignored.
bool ApplicationLoggerConfig::operator==(const ApplicationLoggerConfig &other) const
{
    return m_consoleEnabled == other.m_consoleEnabled && m_fileEnabled == other.m_fileEnabled
        && m_severity == other.m_severity && m_maxFileSizeInBytes == other.m_maxFileSizeInBytes
        && m_maxFileCount == other.m_maxFileCount && m_filterEnabled == other.m_filterEnabled
        && m_filterText == other.m_filterText && m_logsDirPath == other.m_logsDirPath;
}
