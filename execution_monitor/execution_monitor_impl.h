#pragma once

#include "execution_monitor.h"

#include <QString>

namespace execution_monitor_impl {

// The monitor of one thread; the platform layer derives from it.
class ExecutionMonitorImpl
{
public:
    virtual ~ExecutionMonitorImpl() = default;

    // The crash path, on the crashing thread: walks the call stack from context, composes the crash text,
    // hands it to the crash handler (or logs it as a critical line when there is none) and ends the process.
    [[noreturn]] static void onUnhandledException(const QString &exceptionText, void *context);

    // Ends the process at once, without destructors or Qt's shut-down.
    [[noreturn]] static void terminateProcess();

    // The crash text of the pieces.
    static QString crashText(const QString &exceptionText, const QString &threadName, const QString &callStack);

    // "Main Thread" on the thread of the Qt application object, else the name of the thread's QThread.
    static QString currentThreadName();

    static ExecutionMonitor::CrashHandler &crashHandler();

    // Maximum frames of the call stack in a crash text.
    static constexpr int maxCrashFrames = 150;
};

} // namespace execution_monitor_impl
