#pragma once

class QThreadPool;

// Starts every thread a pool may have, now, and keeps them for the pool's life.
//
// A Qt thread makes its event dispatcher as it starts, and the dispatcher takes a descriptor for its wake-ups (an
// eventfd, or GLib's wake-up pipe); when none is free, Qt and GLib end the process ("Creating pipes for GWakeup:
// Too many open files"). A pool that starts its threads on demand and lets idle ones expire after half a minute
// starts them again at any later moment, such as the next login on a server whose descriptors are all taken by
// connections. Started at start-up and never expired, the threads need no descriptor later.
class PoolThreads
{
public:
    enum class Priority { Normal, LongWork, Lowest };

    // Makes the pool keep its threads and starts as many as it may run at once, waiting until they all run (at
    // most waitMsec). False when not all of them came up in that time. LongWork and Lowest: each thread takes that
    // lower weight as it starts (ThreadPriority).
    static bool startAllAndKeep(QThreadPool *pool, Priority priority = Priority::Normal, int waitMsec = 30000);
};
