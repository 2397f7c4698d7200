#pragma once

#include <QString>

// The process's table of open descriptors (files, sockets, pipes, the wake-up descriptors of event loops): its
// limit and how much of it is in use. Every connection takes one descriptor, so a server holding many of them
// needs a limit far above the usual soft default of 1,024, and must see when the table is about to be full.
class DescriptorTable
{
public:
    // The soft limit (RLIMIT_NOFILE): no descriptor at or above it can be opened. -1 when it cannot be read;
    // a limit beyond the range of int counts as INT_MAX.
    static int softLimit();
    static int hardLimit();

    // Raises the soft limit to the hard one, which an unprivileged process may do. Returns the soft limit in force
    // afterwards; on failure it is the one before, and *error says why.
    static int raiseSoftLimitToHard(QString *error = nullptr);

    // The descriptors open right now, counted in /proc/self/fd (the soft limit when not even the one descriptor
    // the count needs is free); -1 when that cannot be read. It costs a walk over every open descriptor, so callers
    // ask it now and then, not per connection.
    static int openCount();
};
