#include "stack_walker_impl_posix.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace execution_monitor_impl {

namespace {

// More raw frames than any call stack we print, so that the frames of a signal handler above the fault fit.
constexpr int maxRawFrames = 512;

// Guards the symbol lookups, like the one walker lock of the platform whose library is not thread-safe.
std::mutex &symbolMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The path of the executable, for frames in the main program (the dynamic linker names it by argv[0]).
const QString &executablePath()
{
    static const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return path;
}

void nameFrame(StackFrame &frame, quint64 lookupAddress)
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void *>(lookupAddress), &info) == 0)
        return;
    if (info.dli_fname && info.dli_fname[0]) {
        frame.m_moduleName = info.dli_fname[0] == '/' ? QFile::decodeName(info.dli_fname) : executablePath();
    }
    if (info.dli_sname && info.dli_saddr) {
        int status = -1;
        char *demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        frame.m_symbolName = QString::fromUtf8(status == 0 && demangled ? demangled : info.dli_sname);
        std::free(demangled);
    }
}

} // namespace

StackWalkerImplPosix::StackWalkerImplPosix(void *context)
{
    std::memset(&m_context, 0, sizeof m_context);
    if (context) {
        std::memcpy(&m_context, context, sizeof m_context);
        m_hasContext = true;
    }
}

quint64 StackWalkerImplPosix::programCounterOf(const ucontext_t &context)
{
#if defined(__x86_64__)
    return quint64(context.uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return quint64(context.uc_mcontext.pc);
#elif defined(__i386__)
    return quint64(context.uc_mcontext.gregs[REG_EIP]);
#else
    Q_UNUSED(context)
    return 0;
#endif
}

void StackWalkerImplPosix::prepare()
{
    void *frame[2];
    backtrace(frame, 2);
    executablePath();
}

__attribute__((noinline)) QList<StackFrame> StackWalkerImplPosix::frames(int skipFrames, int maxFrames)
{
    QList<StackFrame> result;
    if (maxFrames <= 0)
        return result;

    void *raw[maxRawFrames];
    const int count = backtrace(raw, maxRawFrames);

    // The walk steps: from the faulting instruction when there is a context, else from our caller, leaving out
    // the frames of the walk itself.
    quint64 steps[maxRawFrames];
    int stepCount = 0;
    int firstReturnAddress = count;
    if (!m_hasContext) {
        const quint64 returnAddress = quint64(reinterpret_cast<quintptr>(__builtin_return_address(0)));
        for (int i = 0; i < count; ++i) {
            if (quint64(reinterpret_cast<quintptr>(raw[i])) == returnAddress) {
                firstReturnAddress = i;
                break;
            }
        }
    } else {
        const quint64 pc = programCounterOf(m_context);
        int faultIndex = -1;
        for (int i = 0; i < count && faultIndex < 0; ++i) {
            if (quint64(reinterpret_cast<quintptr>(raw[i])) == pc)
                faultIndex = i;
        }
        if (pc != 0)
            steps[stepCount++] = pc;
        firstReturnAddress = faultIndex >= 0 ? faultIndex + 1 : count;
    }
    for (int i = firstReturnAddress; i < count && stepCount < maxRawFrames; ++i)
        steps[stepCount++] = quint64(reinterpret_cast<quintptr>(raw[i]));

    std::lock_guard<std::mutex> lock(symbolMutex());
    for (int i = 0; i < maxFrames && i < stepCount; ++i) {
        if (i < skipFrames)
            continue;
        StackFrame frame;
        frame.m_address = steps[i];
        // A return address points behind its call; the call itself is one byte before it. The first step of a
        // fault is the faulting instruction itself.
        const bool isFaultingInstruction = m_hasContext && i == 0;
        nameFrame(frame, isFaultingInstruction || steps[i] == 0 ? steps[i] : steps[i] - 1);
        result.append(frame);
    }
    return result;
}

} // namespace execution_monitor_impl
