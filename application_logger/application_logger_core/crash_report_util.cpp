/*
 * Writes each crash report to a file of its own and later lists or deletes those files. handle
 * prepares the directory, the name, the header and the text in memory before it creates the file.
 * Listing and deleting go through one name pattern, which has to accept whatever
 * newCrashReportFileName and numberedName produce, or reports would stay on disk unseen.
 */
#include "crash_report_util.h"

#include "owner_only_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace application_logger_impl {

namespace {

// Numbered names for further reports within the same second stop here; beyond it the report is dropped.
constexpr int maxReportsPerSecond = 1000;

const QRegularExpression &crashReportNamePattern()
{
    // The optional "(-\d+)" stands for the number that numberedName puts in.
    static const QRegularExpression pattern(QStringLiteral("^crash-\\d{2}-\\d{2}-\\d{4}-\\d{2}-\\d{2}-\\d{2}(-\\d+)?\\.log$"));
    return pattern;
}

QByteArray reportHeader()
{
    QByteArray header;
    header += "Please, send this crash report to application manufacturer.\r\n";
    header += "\r\n";
    header += "Timestamp: " + QDateTime::currentDateTimeUtc().toString(Qt::TextDate).toUtf8() + "\r\n";
    header += "Application: " + QCoreApplication::applicationName().toUtf8() + "\r\n";
    header += "Version: " + QCoreApplication::applicationVersion().toUtf8() + "\r\n";
    header += "Platform: " + QSysInfo::prettyProductName().toUtf8() + "\r\n";
    header += "\r\n";
    return header;
}

// The report name with a number before ".log" for the second and later report of one second.
QString numberedName(const QString &baseName, int number)
{
    if (number <= 1)
        return baseName;
    QString name = baseName;
    // The 4 is the length of ".log": "crash-01-02-2024-10-20-30.log" with number 2 becomes
    // "crash-01-02-2024-10-20-30-2.log".
    name.insert(name.size() - 4, QLatin1Char('-') + QString::number(number));
    return name;
}

} // namespace

QDir CrashReportUtil::crashReportsDir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!base.isEmpty()) {
        const QString path = QDir::toNativeSeparators(base + QStringLiteral("/crash_reports"));
        // mkpath also succeeds when the directory already exists, so this is the usual way out.
        if (QDir().mkpath(path))
            return QDir(path);
    }
    return QDir(QDir::currentPath());
}

QString CrashReportUtil::newCrashReportFileName()
{
    return QStringLiteral("crash-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("dd-MM-yyyy-hh-mm-ss"))
        + QStringLiteral(".log");
}

void CrashReportUtil::handle(const QString &report)
{
    const QString dirPath = crashReportsDir().absolutePath();
    const QString baseName = newCrashReportFileName();
    const QByteArray header = reportHeader();
    const QByteArray text = report.toUtf8();

    // Plain descriptors and write(2): this runs on a crashing thread, where as little as possible should
    // stand between the text and the disk.
    QString path;
    int fd = -1;
    // The first try uses the plain name, the next ones "-2", "-3" and so on, until a file is
    // created.
    for (int number = 1; number <= maxReportsPerSecond && fd < 0; ++number) {
        path = QDir::toNativeSeparators(dirPath + QLatin1Char('/') + numberedName(baseName, number));
        fd = OwnerOnlyFile::createNew(QFile::encodeName(path).constData());
        // Only a name already taken is worth another number. Other errors, such as a full disk or
        // a missing permission, would meet the next name as well.
        if (fd < 0 && errno != EEXIST)
            return;
    }
    if (fd < 0)
        return;
    // If the header fails, the text is not tried, and the path is logged only when both parts were
    // written in full.
    const bool written = OwnerOnlyFile::writeAll(fd, header.constData(), static_cast<std::size_t>(header.size()))
        && OwnerOnlyFile::writeAll(fd, text.constData(), static_cast<std::size_t>(text.size()));
    ::close(fd);
    if (written)
        qDebug() << "Wrote new Crash Report by path:" << path;
}

QList<QFileInfo> CrashReportUtil::crashReportFileNames()
{
    // The names begin with the day, so sorting by name would not follow time; the modification
    // time is used instead, with Reversed putting the oldest first.
    const QFileInfoList entries = crashReportsDir().entryInfoList(
        {QStringLiteral("*.log")}, QDir::Files, QDir::Time | QDir::Reversed);
    QList<QFileInfo> reports;
    for (const QFileInfo &entry : entries) {
        if (isCrashReportFileName(entry.fileName()))
            reports.append(entry);
    }
    return reports;
}

void CrashReportUtil::deleteCrashReports()
{
    // The list is complete before the first removal, so a report that appears meanwhile is kept.
    for (const QFileInfo &entry : crashReportFileNames())
        QFile::remove(entry.absoluteFilePath());
}

bool CrashReportUtil::isCrashReportFileName(const QString &fileName)
{
    return crashReportNamePattern().match(fileName).hasMatch();
}

} // namespace application_logger_impl
