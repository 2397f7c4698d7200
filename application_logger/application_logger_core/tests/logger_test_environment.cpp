/*
 * Gives a test its own data location and fixed application names, and builds configurations and
 * paths that match them.
 */
#include "logger_test_environment.h"

#include <QCoreApplication>

void LoggerTestEnvironment::SetUp()
{
    ASSERT_TRUE(m_dataHome.isValid());
    // Has to be set before the logger or the crash reports look up their directories.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome.path()));
    QCoreApplication::setOrganizationName(QStringLiteral("Tesmar"));
    QCoreApplication::setApplicationName(QStringLiteral("Tesmar Server"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.8.1.26070316"));
}

ApplicationLoggerConfig LoggerTestEnvironment::fileConfig(LogSeverity severity, qint32 maxFileCount,
                                                          bool filterEnabled, const QString &filterText) const
{
    return ApplicationLoggerConfig(false, true, severity, 1048576, maxFileCount, filterEnabled, filterText,
                                   logsDirPath());
}

QString LoggerTestEnvironment::crashReportsDirPath() const
{
    // Repeats the organization and application names from SetUp; change them together.
    return m_dataHome.filePath(QStringLiteral("Tesmar/Tesmar Server/crash_reports"));
}
