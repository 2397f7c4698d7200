#include "thread_priority.h"

#include <QDebug>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kLowestNiceValue = 19;

} // namespace

bool ThreadPriority::lowerCurrentThread()
{
    // On Linux, PRIO_PROCESS with a thread id sets that one thread's nice value.
    const auto threadId = static_cast<id_t>(::syscall(SYS_gettid));
    if (::setpriority(PRIO_PROCESS, threadId, kLowestNiceValue) == 0)
        return true;
    qWarning() << "Cannot lower the priority of a background thread";
    return false;
}
