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

double statCpuSeconds(const QString &directory)
{
    // The command name in parentheses may hold spaces: the fields are counted after its closing one.
    const QByteArray stat = readAll(directory + QStringLiteral("/stat"));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the state field that follows the name.
    const qint64 ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
    return double(ticks) / double(::sysconf(_SC_CLK_TCK));
}

double threadCpuSeconds(const QString &taskDirectory)
{
    const QByteArray schedstat = readAll(taskDirectory + QStringLiteral("/schedstat"));
    if (!schedstat.isEmpty())
        return double(schedstat.split(' ').value(0).toLongLong()) / 1e9;
    return statCpuSeconds(taskDirectory);
}

} // namespace

ServerProbe::Reading ServerProbe::read() const
{
    Reading reading;
    const QString root = QStringLiteral("/proc/%1").arg(m_pid);
    reading.mainThreadCpuSeconds = threadCpuSeconds(root + QStringLiteral("/task/%1").arg(m_pid));
    reading.totalCpuSeconds = statCpuSeconds(root);
    const QString taskRoot = root + QStringLiteral("/task");
    for (const QString &task : QDir(taskRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ++reading.threads;
        const QByteArray schedstat = readAll(taskRoot + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        reading.waitSecondsByThread.insert(task.toLongLong(), double(schedstat.split(' ').value(1).toLongLong()) / 1e9);
    }
    for (const QByteArray &line : readAll(QStringLiteral("/proc/%1/status").arg(m_pid)).split('\n')) {
        if (line.startsWith("VmRSS:"))
            reading.rssBytes = line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return reading;
}

double ServerProbe::waitSecondsBetween(const Reading &first, const Reading &second)
{
    double seconds = 0;
    for (auto it = second.waitSecondsByThread.cbegin(); it != second.waitSecondsByThread.cend(); ++it) {
        const auto before = first.waitSecondsByThread.constFind(it.key());
        if (before != first.waitSecondsByThread.cend())
            seconds += *it - *before;
    }
    return seconds;
}
