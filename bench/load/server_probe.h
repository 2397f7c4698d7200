#pragma once

// What the server process spends, read from /proc: CPU time of its main thread (the thread whose id is the
// process id) and of all its threads, and its resident set.

#include <QtGlobal>

class ServerProbe
{
public:
    struct Reading
    {
        double mainThreadCpuSeconds = 0;
        double totalCpuSeconds = 0;
        qint64 rssBytes = 0;
        int threads = 0;
    };

    explicit ServerProbe(qint64 pid)
        : m_pid(pid)
    {
    }

    // The scheduler's own account of each thread (task/*/schedstat, nanoseconds on a CPU) where the kernel keeps
    // it, which is exact also for short bursts; otherwise utime + stime from task/*/stat, in clock ticks.
    Reading read() const;

private:
    qint64 m_pid;
};
