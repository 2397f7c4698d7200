#pragma once

#include "application_logger_config.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Gives each test its own application-data location (and so its own crash-report directory) and a log
// directory of its own. The logger is one per process and keeps its open log file across configuration
// changes, so the tests count on a process of their own each, as ctest runs them.
class LoggerTestEnvironment : public ::testing::Test
{
protected:
    void SetUp() override;

    // Console off, so that the test output stays readable; the rest as given.
    ApplicationLoggerConfig fileConfig(LogSeverity severity = LogSeverity::Debug, qint32 maxFileCount = 10,
                                       bool filterEnabled = false, const QString &filterText = QString()) const;
    QString logsDirPath() const { return m_dataHome.filePath(QStringLiteral("logs")); }
    QString crashReportsDirPath() const;

    QTemporaryDir m_dataHome;
};
