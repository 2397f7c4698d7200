#include "server_probe.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double threadCpuSeconds(const QString &taskDirectory)
{
    const QByteArray schedstat = readAll(taskDirectory + QStringLiteral("/schedstat"));
    if (!schedstat.isEmpty())
        return double(schedstat.split(' ').value(0).toLongLong()) / 1e9;
    // The command name in parentheses may hold spaces: the fields are counted after its closing one.
    const QByteArray stat = readAll(taskDirectory + QStringLiteral("/stat"));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the state field that follows the name.
    const qint64 ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
    return double(ticks) / double(::sysconf(_SC_CLK_TCK));
}

} // namespace

ServerProbe::Reading ServerProbe::read() const
{
    Reading reading;
    const QString taskRoot = QStringLiteral("/proc/%1/task").arg(m_pid);
    for (const QString &task : QDir(taskRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const double seconds = threadCpuSeconds(taskRoot + QLatin1Char('/') + task);
        reading.totalCpuSeconds += seconds;
        if (task.toLongLong() == m_pid)
            reading.mainThreadCpuSeconds = seconds;
        ++reading.threads;
    }
    for (const QByteArray &line : readAll(QStringLiteral("/proc/%1/status").arg(m_pid)).split('\n')) {
        if (line.startsWith("VmRSS:"))
            reading.rssBytes = line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return reading;
}
