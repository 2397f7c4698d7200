#pragma once

#include "stack_walker_impl.h"

#include <ucontext.h>

namespace execution_monitor_impl {

// Walks the calling thread's stack with the unwinder of the C++ runtime and names the frames with the
// dynamic linker's symbol tables (dladdr) and the C++ demangler. Given the context of a fault, the walk
// starts at the faulting instruction, leaving out the frames of the signal handler above it.
class StackWalkerImplPosix : public StackWalkerImpl
{
public:
    explicit StackWalkerImplPosix(void *context);

    QList<StackFrame> frames(int skipFrames, int maxFrames) override;

    // The program counter of a signal context; 0 when the platform is not known here.
    static quint64 programCounterOf(const ucontext_t &context);
    // Loads the unwinder now, so that the first walk in a signal handler does not have to.
    static void prepare();

private:
    ucontext_t m_context;
    bool m_hasContext = false;
};

} // namespace execution_monitor_impl
