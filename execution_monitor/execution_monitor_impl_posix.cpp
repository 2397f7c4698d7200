#include "execution_monitor_impl_posix.h"

#include "stack_walker_impl_posix.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>

namespace execution_monitor_impl {

namespace {

constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int crashSignalCount = int(sizeof crashSignals / sizeof crashSignals[0]);

// The alternate stack must hold the whole crash path: the walk, the crash text and the crash handler with
// the logger behind it. Reserved, not committed: pages cost memory only once the path touches them.
constexpr std::size_t alternateStackSize = 1024 * 1024;

// Faults this far below the lowest stack address (or within the lowest pages) count as a stack overflow: a
// large frame may step over the guard page.
constexpr std::ptrdiff_t stackOverflowReachBelow = 1024 * 1024;
constexpr std::ptrdiff_t stackOverflowReachAbove = 64 * 1024;

struct sigaction g_previousActions[crashSignalCount];
std::once_flag g_installOnce;

// The id of the thread in the crash path; 0 while there is none.
std::atomic<long> g_crashingThread {0};

// Plain pointers for the signal handler; the owners below are destroyed when the thread ends.
thread_local ThreadExceptionContext *t_context = nullptr;
thread_local bool t_inCrashPath = false;

struct ThreadSlots {
    std::unique_ptr<ThreadExceptionContext> context;
    std::unique_ptr<ExecutionMonitorImplPosix> monitor;

    ~ThreadSlots()
    {
        monitor.reset();
        context.reset();
    }
};
thread_local ThreadSlots t_slots;

long currentThreadId()
{
    return long(::syscall(SYS_gettid));
}

int signalIndex(int signal)
{
    for (int i = 0; i < crashSignalCount; ++i) {
        if (crashSignals[i] == signal)
            return i;
    }
    return -1;
}

void setDefaultAction(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void unblockSignal(int signal)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// A signal on a thread without a monitor: what would have happened had we not installed our handler.
void forwardToPreviousAction(int signal, siginfo_t *info, void *context)
{
    const int index = signalIndex(signal);
    if (index < 0)
        return;
    const struct sigaction &previous = g_previousActions[index];
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    const bool sentBySomeone = info->si_code <= 0;
    if (previous.sa_handler == SIG_IGN && sentBySomeone)
        return;
    // The default action: a fault raised by the processor recurs as soon as the handler returns; a signal
    // sent by a process or by abort () is sent once more.
    setDefaultAction(signal);
    if (sentBySomeone)
        ::syscall(SYS_tgkill, ::getpid(), currentThreadId(), signal);
}

void crashSignalHandler(int signal, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    ThreadExceptionContext *record = t_context;
    if (!record || !record->m_activeMonitor) {
        forwardToPreviousAction(signal, info, context);
        errno = savedErrno;
        return;
    }
    // A fault inside the crash path (abort () of a failed check, say) ends the process at once; the faults
    // that the processor raises are blocked there, and the kernel ends the process on them by itself.
    if (t_inCrashPath)
        ExecutionMonitorImplPosix::terminateProcess();
    ExecutionMonitorImplPosix::enterCrashPath();
    record->m_signal = signal;
    record->m_signalInfo = info;
    record->m_signalContext = context;
    const bool stackOverflow = signal == SIGSEGV && record->isStackOverflowAddress(info->si_addr);
    ExecutionMonitorImpl::onUnhandledException(
        ExecutionMonitorImplPosix::exceptionSignalText(signal, info->si_code, stackOverflow), context);
}

void installSignalHandlers()
{
    StackWalkerImplPosix::prepare();
    struct sigaction action {};
    action.sa_sigaction = &crashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A fault inside the crash path is not caught a second time: a blocked fault ends the process at once.
    sigemptyset(&action.sa_mask);
    for (int signal : crashSignals)
        sigaddset(&action.sa_mask, signal);
    for (int i = 0; i < crashSignalCount; ++i)
        sigaction(crashSignals[i], &action, &g_previousActions[i]);
}

} // namespace

ExecutionMonitorImplPosix::ExecutionMonitorImplPosix()
    : m_context(ThreadExceptionContext::current())
{
    m_previousMonitor = m_context->m_activeMonitor;
    m_context->m_activeMonitor = this;
}

ExecutionMonitorImplPosix::~ExecutionMonitorImplPosix()
{
    m_context->m_activeMonitor = m_previousMonitor;
}

ExecutionMonitorImplPosix *ExecutionMonitorImplPosix::currentThreadMonitor()
{
    if (!t_slots.monitor)
        t_slots.monitor = std::make_unique<ExecutionMonitorImplPosix>();
    return t_slots.monitor.get();
}

QString ExecutionMonitorImplPosix::exceptionSignalText(int signal, int code, bool stackOverflow)
{
    switch (signal) {
    case SIGSEGV:
        if (stackOverflow)
            return QStringLiteral("The thread used up its stack.");
        return QStringLiteral(
            "The thread tried to read from or write to a virtual address that it does not have appropriate access to.");
    case SIGBUS:
        if (code == BUS_ADRALN)
            return QStringLiteral("The thread tried to read or write data that is misaligned on hardware that does "
                                  "not provide alignment.");
        return QStringLiteral(
            "The thread tried to access a page that was not present and the system could not load the page.");
    case SIGILL:
        if (code == ILL_PRVOPC || code == ILL_PRVREG)
            return QStringLiteral("The thread tried to execute an instruction whose operation is not allowed in the "
                                  "current machine mode.");
        return QStringLiteral("The thread tried to execute an invalid instruction.");
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return QStringLiteral("The thread tried to divide an integer value by an integer divisor of zero.");
        case FPE_INTOVF:
            return QStringLiteral("Integer operation overflow.");
        case FPE_FLTDIV:
            return QStringLiteral(
                "The thread tried to divide a floating-point value by a floating-point divisor of zero.");
        case FPE_FLTOVF:
            return QStringLiteral("Floating-point operation overflow.");
        case FPE_FLTUND:
            return QStringLiteral("Floating-point operation underflow.");
        case FPE_FLTRES:
            return QStringLiteral(
                "The result of a floating-point operation cannot be represented exactly as a decimal fraction.");
        case FPE_FLTINV:
            return QStringLiteral("Invalid floating-point operation.");
        case FPE_FLTSUB:
            return QStringLiteral("The thread tried to access an array element that is out of bounds.");
        }
        break;
    case SIGABRT:
        return QStringLiteral("The program was aborted.");
    }
    return QStringLiteral("Unknown exception.");
}

void ExecutionMonitorImplPosix::enterCrashPath()
{
    if (t_inCrashPath)
        return;
    long expected = 0;
    if (!g_crashingThread.compare_exchange_strong(expected, currentThreadId())) {
        // Another thread reports its crash and ends the process; this one waits for it.
        for (;;)
            ::pause();
    }
    t_inCrashPath = true;
    // A crash path that hangs (a lock held by the faulting code, a damaged heap) still ends the process.
    setDefaultAction(SIGALRM);
    unblockSignal(SIGALRM);
    ::alarm(crashPathTimeoutSeconds);
}

void ExecutionMonitorImplPosix::terminateProcess()
{
    const int signal = t_context && t_context->m_signal ? t_context->m_signal : SIGABRT;
    setDefaultAction(signal);
    unblockSignal(signal);
    ::syscall(SYS_tgkill, ::getpid(), currentThreadId(), signal);
    ::_exit(128 + signal);
}

ThreadExceptionContext::ThreadExceptionContext()
{
    std::call_once(g_installOnce, &installSignalHandlers);

    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void *stackAddress = nullptr;
        size_t stackSize = 0;
        if (pthread_attr_getstack(&attributes, &stackAddress, &stackSize) == 0)
            m_stackLow = static_cast<const char *>(stackAddress);
        pthread_attr_destroy(&attributes);
    }

    m_alternateStackSize = alternateStackSize;
    void *stack = ::mmap(nullptr, m_alternateStackSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (stack != MAP_FAILED) {
        m_alternateStack = stack;
        stack_t alternate {};
        alternate.ss_sp = stack;
        alternate.ss_size = m_alternateStackSize;
        alternate.ss_flags = 0;
        m_alternateStackInstalled = ::sigaltstack(&alternate, &m_previousAlternateStack) == 0;
    }
    t_context = this;
}

ThreadExceptionContext::~ThreadExceptionContext()
{
    t_context = nullptr;
    if (m_alternateStackInstalled) {
        stack_t previous = m_previousAlternateStack;
        if (previous.ss_flags & SS_ONSTACK)
            previous.ss_flags &= ~SS_ONSTACK;
        if (!(previous.ss_flags & SS_DISABLE) && previous.ss_sp) {
            ::sigaltstack(&previous, nullptr);
        } else {
            stack_t disable {};
            disable.ss_flags = SS_DISABLE;
            ::sigaltstack(&disable, nullptr);
        }
    }
    if (m_alternateStack)
        ::munmap(m_alternateStack, m_alternateStackSize);
}

ThreadExceptionContext *ThreadExceptionContext::current()
{
    if (!t_slots.context)
        t_slots.context = std::make_unique<ThreadExceptionContext>();
    return t_slots.context.get();
}

bool ThreadExceptionContext::isStackOverflowAddress(const void *address) const
{
    if (!m_stackLow || !address)
        return false;
    const std::ptrdiff_t distance = static_cast<const char *>(address) - m_stackLow;
    return distance >= -stackOverflowReachBelow && distance < stackOverflowReachAbove;
}

} // namespace execution_monitor_impl
