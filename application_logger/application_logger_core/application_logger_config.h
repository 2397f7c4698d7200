#pragma once

#include "log_severity.h"

#include <QString>

// What the application logger writes and where.
struct ApplicationLoggerConfig {
    static constexpr qint64 minFileSizeLimit = 1048576;
    static constexpr qint64 maxFileSizeLimit = 1073741824;
    static constexpr qint32 minFileCountLimit = 1;
    static constexpr qint32 maxFileCountLimit = 1024;

    // The null configuration.
    ApplicationLoggerConfig() = default;
    // The limits are clamped to 1 MiB ... 1 GiB and 1 ... 1024 files.
    ApplicationLoggerConfig(bool consoleEnabled, bool fileEnabled, LogSeverity severity, qint64 maxFileSizeInBytes,
                            qint32 maxFileCount, bool filterEnabled, const QString &filterText,
                            const QString &logsDirPath);

    // Console and files on, everything down to Debug, 1 MiB files, 10 of them, no filter, default directory.
    static ApplicationLoggerConfig defaultConfig();

    // Compares every field except the null flag.
    bool operator==(const ApplicationLoggerConfig &other) const;
    bool operator!=(const ApplicationLoggerConfig &other) const { return !(*this == other); }

    bool m_isNull = true;
    bool m_consoleEnabled = false;
    bool m_fileEnabled = false;
    LogSeverity m_severity = LogSeverity::Critical;
    qint64 m_maxFileSizeInBytes = 0;
    qint32 m_maxFileCount = 0;
    bool m_filterEnabled = false;
    QString m_filterText;
    QString m_logsDirPath;
};
