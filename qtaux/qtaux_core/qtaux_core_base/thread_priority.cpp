#include "thread_priority.h"

#include <QDebug>

#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kLowestNiceValue = 19;
constexpr int kLongWorkNiceValue = 10;

bool setCurrentThreadNiceValue(int niceValue)
{
    // On Linux, PRIO_PROCESS with a thread id sets that one thread's nice value.
    const auto threadId = static_cast<id_t>(::syscall(SYS_gettid));
    if (::setpriority(PRIO_PROCESS, threadId, niceValue) == 0)
        return true;
    qWarning() << "Cannot lower the priority of a background thread";
    return false;
}

} // namespace

bool ThreadPriority::lowerCurrentThread()
{
    return setCurrentThreadNiceValue(kLowestNiceValue);
}

bool ThreadPriority::lowerCurrentThreadForLongWork()
{
    // Never raises a thread already lower (a process started under nice keeps its own).
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    if (errno == 0 && current >= kLongWorkNiceValue)
        return true;
    return setCurrentThreadNiceValue(kLongWorkNiceValue);
}
