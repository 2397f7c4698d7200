#include "thread_affinity.h"

#include <QDebug>

#include <sched.h>

bool ThreadAffinity::keepCurrentThreadToCpu(int index)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) == 0) {
        qWarning() << "Cannot read the CPUs a thread may run on";
        return false;
    }
    const int wanted = (index % CPU_COUNT(&allowed) + CPU_COUNT(&allowed)) % CPU_COUNT(&allowed);
    int seen = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed) || seen++ != wanted)
            continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        // With 0 the call applies to the calling thread alone.
        if (::sched_setaffinity(0, sizeof one, &one) == 0)
            return true;
        break;
    }
    qWarning() << "Cannot keep a thread to one CPU";
    return false;
}
