/*
 * Turns a fault into a readable report and ends the process. onUnhandledException enters the crash
 * path, walks the stack from the fault's context, composes the text with the thread's name and
 * passes it to the handler, or to the log when none is set. Termination follows whether or not
 * that reporting throws.
 */
#include "execution_monitor_impl.h"

#include "execution_monitor_impl_posix.h"
#include "stack_walker_impl.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <sys/syscall.h>
#include <unistd.h>

namespace execution_monitor_impl {

ExecutionMonitor::CrashHandler &ExecutionMonitorImpl::crashHandler()
{
    // Created on first use, so it is ready whichever code asks first; it starts empty, which
    // selects the log.
    static ExecutionMonitor::CrashHandler handler;
    return handler;
}

QString ExecutionMonitorImpl::crashText(const QString &exceptionText, const QString &threadName,
                                        const QString &callStack)
{
    QString text;
    text += QLatin1String("Unable to continue because of a hardware or system error:\n\n");
    text += QLatin1Char('"') + exceptionText + QLatin1String("\"\n\n");
    text += QLatin1String("Thread: ") + threadName + QLatin1String("\n\n");
    text += QLatin1String("Call stack:\n") + callStack + QLatin1String("\n\n");
    text += QLatin1String("Sorry, but this error is unrecoverable, application will be closed.");
    return text;
}

QString ExecutionMonitorImpl::currentThreadName()
{
    if (const QCoreApplication *application = QCoreApplication::instance()) {
        if (QThread::currentThread() == application->thread())
            return QStringLiteral("Main Thread");
    } else if (::syscall(SYS_gettid) == ::getpid()) {
        // Without an application object the process's first thread is the main one.
        return QStringLiteral("Main Thread");
    }
    // Empty when the thread's object was given no name.
    return QThread::currentThread()->objectName();
}

void ExecutionMonitorImpl::onUnhandledException(const QString &exceptionText, void *context)
{
    ExecutionMonitorImplPosix::enterCrashPath();
    try {
        const QString callStack = StackWalkerImpl::create(context)->callStackText(0, maxCrashFrames);
        const QString text = crashText(exceptionText, currentThreadName(), callStack);
        // A reference, so the handler is not copied while the process is crashing.
        const ExecutionMonitor::CrashHandler &handler = crashHandler();
        if (handler)
            handler(text);
        else
            qCritical().noquote() << text;
    } catch (...) {
        // Nothing may stop the termination below.
    }
    terminateProcess();
}

void ExecutionMonitorImpl::terminateProcess()
{
    ExecutionMonitorImplPosix::terminateProcess();
}

} // namespace execution_monitor_impl
