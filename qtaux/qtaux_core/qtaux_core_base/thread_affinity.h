#pragma once

#include <QList>

#include <sys/types.h>

// Keeps a thread to one CPU. The scheduler places a waking thread on a CPU that is idle, or else beside whatever
// runs there, and a CPU running only low-weight work (TLS handshakes, password hashes) does not count as idle: two
// of the server's event loops then queue on one CPU while the other hashes, until the load balancer moves one over,
// which on busy CPUs takes a while. Event-loop threads made one per CPU each keep to their own instead.
class ThreadAffinity
{
public:
    // Keeps the calling thread to the index-th CPU (counted modulo their number) of those it may run on now, which
    // it inherited from the thread that made it. False, with a warning, when the system refused; the thread then
    // runs where the scheduler puts it.
    static bool keepCurrentThreadToCpu(int index);
    // The CPUs, in ascending order, that the thread with this id (0: the calling thread) may run on; empty when the
    // system cannot tell.
    static QList<int> cpusOfThread(pid_t threadId = 0);
};
