/*
 * Reads the CPUs a thread may run on from its affinity mask and narrows the calling thread to one
 * of them.
 */
#include "thread_affinity.h"

#include <QDebug>

#include <sched.h>

bool ThreadAffinity::keepCurrentThreadToCpu(int index)
{
    const QList<int> allowed = cpusOfThread();
    if (allowed.isEmpty()) {
        qWarning() << "Cannot read the CPUs a thread may run on";
        return false;
    }
    const qsizetype count = allowed.size();
    cpu_set_t one;
    CPU_ZERO(&one);
    // The remainder of a negative index is negative, so count is added and reduced again: with 4
    // CPUs, -1 gives 3 and 5 gives 1. The empty check above keeps count from being 0.
    CPU_SET(allowed.at((index % count + count) % count), &one);
    // With 0 the call applies to the calling thread alone.
    if (::sched_setaffinity(0, sizeof one, &one) == 0)
        return true;
    qWarning() << "Cannot keep a thread to one CPU";
    return false;
}

QList<int> ThreadAffinity::cpusOfThread(pid_t threadId)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    QList<int> cpus;
    if (::sched_getaffinity(threadId, sizeof set, &set) != 0)
        return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            cpus.append(cpu);
    }
    return cpus;
}
