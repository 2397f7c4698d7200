#pragma once

#include "stack_frame.h"

#include <QList>
#include <QString>

#include <memory>

namespace execution_monitor_impl {

// Turns a processor context of the calling thread into its call stack.
class StackWalkerImpl
{
public:
    virtual ~StackWalkerImpl() = default;

    // A walker for context (the ucontext_t a signal handler receives), or for the current position of the
    // calling thread when context is null.
    static std::unique_ptr<StackWalkerImpl> create(void *context);

    // The frames of the calling thread, innermost first: walk steps skipFrames ... maxFrames - 1.
    virtual QList<StackFrame> frames(int skipFrames, int maxFrames) = 0;

    // StackFrame::toString of each frame, joined by line feeds.
    QString callStackText(int skipFrames, int maxFrames);
};

} // namespace execution_monitor_impl
