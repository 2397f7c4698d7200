/*
 * Maps Qt message types to severities and severities to the names shown in log lines. The types
 * are matched one by one because their numbers do not follow severity: QtInfoMsg is 4, above
 * QtFatalMsg with 3.
 */
#include "log_severity.h"

LogSeverity LogSeverity::fromMessageType(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return Debug;
    case QtWarningMsg:
        return Warning;
    case QtCriticalMsg:
        return Critical;
    case QtFatalMsg:
        return Fatal;
    case QtInfoMsg:
        return Info;
    }
    return Debug;
}

const char *LogSeverity::upperCaseName() const
{
    switch (value()) {
    case Fatal:
        return "FATAL";
    case Critical:
        return "CRITICAL";
    case Warning:
        return "WARNING";
    case Info:
        return "INFO";
    case Debug:
        return "DEBUG";
    }
    return "DEBUG";
}
