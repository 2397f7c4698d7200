#include "proc_readings.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace system_info_kit_impl {

namespace {

bool toInt64(QByteArrayView text, qint64 *value)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number < 0)
        return false;
    *value = number;
    return true;
}

// The fields after the command name of a task's stat record; the name stands in parentheses and may
// itself hold blanks and parentheses, so the record is cut at the last ')'. Element 0 is the state.
QList<QByteArrayView> fieldsAfterName(const QByteArray &taskStat)
{
    QList<QByteArrayView> fields;
    const qsizetype close = taskStat.lastIndexOf(')');
    if (close < 0)
        return fields;
    const QByteArrayView rest = QByteArrayView(taskStat).sliced(close + 1);
    qsizetype pos = 0;
    while (pos < rest.size()) {
        while (pos < rest.size() && (rest[pos] == ' ' || rest[pos] == '\n'))
            ++pos;
        qsizetype end = pos;
        while (end < rest.size() && rest[end] != ' ' && rest[end] != '\n')
            ++end;
        if (end > pos)
            fields.append(rest.sliced(pos, end - pos));
        pos = end;
    }
    return fields;
}

// Field numbers as proc(5) counts them (the pid is 1, the name 2, the state 3).
constexpr int kFirstFieldAfterName = 3;
constexpr int kUserTimeField = 14;
constexpr int kSystemTimeField = 15;
constexpr int kResidentPagesField = 24;

}  // namespace

bool readProcFile(const char *path, QByteArray *content)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    QByteArray result;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        if (count == 0)
            break;
        result.append(buffer, count);
    }
    ::close(fd);
    *content = std::move(result);
    return true;
}

bool parseSystemCpuTimes(const QByteArray &procStat, qint64 *idle, qint64 *total)
{
    // cpu  user nice system idle iowait irq softirq steal guest guest_nice
    // guest and guest_nice are counted in user and nice already.
    if (!procStat.startsWith("cpu "))
        return false;
    qsizetype lineEnd = procStat.indexOf('\n');
    if (lineEnd < 0)
        lineEnd = procStat.size();
    const QList<QByteArray> fields = procStat.left(lineEnd).simplified().split(' ');
    if (fields.size() < 5)
        return false;
    qint64 values[8] = {};
    const qsizetype count = std::min<qsizetype>(8, fields.size() - 1);
    for (qsizetype i = 0; i < count; ++i) {
        if (!toInt64(fields.at(i + 1), &values[i]))
            return false;
    }
    qint64 sum = 0;
    for (const qint64 value : values)
        sum += value;
    *idle = values[3] + values[4];
    *total = sum;
    return true;
}

bool parseTaskCpuTime(const QByteArray &taskStat, qint64 *ticks)
{
    const QList<QByteArrayView> fields = fieldsAfterName(taskStat);
    if (fields.size() <= kSystemTimeField - kFirstFieldAfterName)
        return false;
    qint64 user = 0;
    qint64 system = 0;
    if (!toInt64(fields.at(kUserTimeField - kFirstFieldAfterName), &user)
        || !toInt64(fields.at(kSystemTimeField - kFirstFieldAfterName), &system))
        return false;
    *ticks = user + system;
    return true;
}

bool parseTaskResidentPages(const QByteArray &taskStat, qint64 *pages)
{
    const QList<QByteArrayView> fields = fieldsAfterName(taskStat);
    if (fields.size() <= kResidentPagesField - kFirstFieldAfterName)
        return false;
    return toInt64(fields.at(kResidentPagesField - kFirstFieldAfterName), pages);
}

bool parseMemInfo(const QByteArray &memInfo, quint64 *totalBytes, quint64 *availableBytes)
{
    qint64 totalKiB = -1;
    qint64 availableKiB = -1;
    for (const QByteArray &line : memInfo.split('\n')) {
        qint64 *target = nullptr;
        if (line.startsWith("MemTotal:"))
            target = &totalKiB;
        else if (line.startsWith("MemAvailable:"))
            target = &availableKiB;
        else
            continue;
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() != 3 || parts.at(2) != "kB" || !toInt64(parts.at(1), target))
            return false;
    }
    if (totalKiB < 0 || availableKiB < 0)
        return false;
    *totalBytes = static_cast<quint64>(totalKiB) * 1024;
    *availableBytes = static_cast<quint64>(availableKiB) * 1024;
    return true;
}

CpuUseInfo cpuUseInfoBetween(const CpuTimes &previous, const CpuTimes &current)
{
    const double system = static_cast<double>(current.systemTotal - previous.systemTotal);
    const double idle = static_cast<double>(current.systemIdle - previous.systemIdle);
    const double process = static_cast<double>(current.process - previous.process);
    const double thread = static_cast<double>(current.mainThread - previous.mainThread);

    // The files are read one after another, so a part may have gained a tick that its whole, read earlier,
    // has not: a share is kept within 0 and 100.
    const auto percents = [](double part, double whole) { return std::clamp(part / whole * 100, 0.0, 100.0); };
    const double total = system <= 0 ? 0 : 100 - percents(idle, system);
    const double byProcess = process <= 0 || system <= 0 ? 0 : percents(process, system);
    const double byMainThread = thread <= 0 || process <= 0 ? 0 : percents(thread, process);
    return CpuUseInfo(total, byProcess, byMainThread);
}

}  // namespace system_info_kit_impl
