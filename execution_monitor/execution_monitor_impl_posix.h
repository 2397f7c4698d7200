#pragma once

#include "execution_monitor_impl.h"

#include <QString>

#include <csignal>
#include <cstddef>

namespace execution_monitor_impl {

class ThreadExceptionContext;

// The monitor of a thread on POSIX systems. The faults that end a thread (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) are caught by one process-wide signal handler, which runs on an alternate stack of the faulting
// thread (so that a stack overflow can be reported too) and, on a thread with an active monitor, takes the
// crash path. On other threads the signal takes the course it would have taken without us.
class ExecutionMonitorImplPosix : public ExecutionMonitorImpl
{
public:
    ExecutionMonitorImplPosix();
    ~ExecutionMonitorImplPosix() override;

    // The monitor of the calling thread, created on first use; it lives until the thread ends.
    static ExecutionMonitorImplPosix *currentThreadMonitor();

    // The text that names a fault: the signal, its si_code and whether the address lies at the thread's
    // stack limit. "Unknown exception." for anything not listed.
    static QString exceptionSignalText(int signal, int code, bool stackOverflow);

    // Claims the crash path for the calling thread. A second thread that crashes meanwhile waits here for the
    // first to end the process; a fault inside the crash path ends the process at once. Arms a watchdog
    // that ends the process should the path hang.
    static void enterCrashPath();

    // Ends the process by the signal that brought the thread into the crash path (SIGABRT when none did).
    [[noreturn]] static void terminateProcess();

    // Seconds the crash path may take before the watchdog ends the process.
    static constexpr unsigned crashPathTimeoutSeconds = 10;

private:
    ExecutionMonitorImpl *m_previousMonitor = nullptr;
    ThreadExceptionContext *m_context = nullptr;
};

// The fault-handling state of one thread that has run a body under the monitor.
class ThreadExceptionContext
{
public:
    ThreadExceptionContext();
    ~ThreadExceptionContext();

    // The calling thread's record, created on first use.
    static ThreadExceptionContext *current();

    // True when address lies at the lower end of the thread's stack, where an overflow faults.
    bool isStackOverflowAddress(const void *address) const;

    ExecutionMonitorImpl *m_activeMonitor = nullptr;
    // The fault being handled, else null.
    siginfo_t *m_signalInfo = nullptr;
    void *m_signalContext = nullptr;
    int m_signal = 0;

private:
    void *m_alternateStack = nullptr;
    std::size_t m_alternateStackSize = 0;
    stack_t m_previousAlternateStack {};
    bool m_alternateStackInstalled = false;
    const char *m_stackLow = nullptr;
};

} // namespace execution_monitor_impl
