/*
 * Picks the POSIX walker as the implementation and turns the frames it returns into text, one line
 * per frame.
 */
#include "stack_walker_impl.h"

#include "stack_walker_impl_posix.h"

namespace execution_monitor_impl {

std::unique_ptr<StackWalkerImpl> StackWalkerImpl::create(void *context)
{
    return std::make_unique<StackWalkerImplPosix>(context);
}

QString StackWalkerImpl::callStackText(int skipFrames, int maxFrames)
{
    QString text;
    for (const StackFrame &frame : frames(skipFrames, maxFrames)) {
        // Added before each frame but the first, so the text has no trailing line feed.
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += frame.toString();
    }
    return text;
}

} // namespace execution_monitor_impl
