#pragma once

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>

namespace application_logger_impl {

// The crash-report files: a directory of their own under the application-data location, one file per report.
class CrashReportUtil
{
public:
    // "<application data>/crash_reports", created if missing; the working directory when that fails.
    static QDir crashReportsDir();
    // "crash-dd-MM-yyyy-hh-mm-ss.log" in UTC for a report written now.
    static QString newCrashReportFileName();
    // Writes one report file: a short header, then the report text as it is. A second report within the same
    // second gets a numbered name ("crash-...-2.log") rather than replacing the first.
    static void handle(const QString &report);
    // The report files, oldest first; only files named like reports count.
    static QList<QFileInfo> crashReportFileNames();
    // Deletes the report files; failures are ignored.
    static void deleteCrashReports();

    // True for a name that handle () gives to its files.
    static bool isCrashReportFileName(const QString &fileName);
};

} // namespace application_logger_impl
