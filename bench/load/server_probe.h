#pragma once

// What the server process spends, read from /proc: CPU time of its main thread (the thread whose id is the
// process id) and of all its threads, and its resident set.

#include <QHash>
#include <QtGlobal>

class ServerProbe
{
public:
    struct Reading
    {
        double mainThreadCpuSeconds = 0;
        double totalCpuSeconds = 0;
        // Per live thread, the time it was ready to run but waited for a CPU (schedstat's second field): on a
        // shared machine, how much of a slow figure is other processes' doing.
        QHash<qint64, double> waitSecondsByThread;
        qint64 rssBytes = 0;
        int threads = 0;
    };

    explicit ServerProbe(qint64 pid)
        : m_pid(pid)
    {
    }

    // The main thread from the scheduler's own account (task/<pid>/schedstat, nanoseconds on a CPU) where the
    // kernel keeps it, which is exact also for short bursts, otherwise from its utime + stime. The total is the
    // process's utime + stime from /proc/<pid>/stat, in clock ticks: unlike a sum over task/*, it keeps the time
    // of threads that have ended (pool threads come and go).
    Reading read() const;

    // The waiting of the threads that lived at both readings, between them.
    static double waitSecondsBetween(const Reading &first, const Reading &second);

private:
    qint64 m_pid;
};
