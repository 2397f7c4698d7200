#include "thread_priority.h"

#include <QDebug>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kLowestNiceValue = 19;

} // namespace

bool ThreadPriority::lowerCurrentThread()
{
    // On Linux, PRIO_PROCESS and sched_setscheduler with a thread id act on that one thread.
    const auto threadId = static_cast<pid_t>(::syscall(SYS_gettid));
    const bool isNiceLowered = ::setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), kLowestNiceValue) == 0;
    const sched_param idle{};
    const bool isIdle = ::sched_setscheduler(threadId, SCHED_IDLE, &idle) == 0;
    if (isNiceLowered && isIdle)
        return true;
    qWarning() << "Cannot lower the priority of a background thread";
    return false;
}
