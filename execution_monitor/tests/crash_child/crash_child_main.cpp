// A program that really crashes, in the way its first argument names, so that the tests can look at the crash
// report it leaves behind. Its second argument is the log directory; the third, when given, how many milliseconds
// the program waits for its crash before it gives up and ends with exit code 3 (20 seconds otherwise).
#include "application_logger_impl.h"
#include "core_crash_reporter.h"
#include "execution_monitor.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// Exported (the program links with -rdynamic) and kept out of line, so the call stack can name them.
__attribute__((noinline, no_sanitize("null"))) void crashChildWriteToNull()
{
    volatile int *volatile target = nullptr;
    *target = 1;
}

__attribute__((noinline, no_sanitize("integer-divide-by-zero"))) int crashChildDivideByZero(int divisor)
{
    volatile int hidden = divisor;
    return 100 / hidden;
}

__attribute__((noinline)) int crashChildRecurse(int depth)
{
    if (depth < 0)
        return 0;
    volatile char frame[4096];
    frame[0] = char(depth);
    return crashChildRecurse(depth + 1) + frame[0];
}

__attribute__((noinline)) void crashChildAbort()
{
    std::abort();
}

namespace {

void runInNamedThread(const char *name, std::function<void()> body, uint stackSize = 0)
{
    QThread *thread = QThread::create([body] { ExecutionMonitor::execute(body); });
    thread->setObjectName(QString::fromLatin1(name));
    if (stackSize)
        thread->setStackSize(stackSize);
    thread->start();
}

} // namespace

int main(int argc, char **argv)
{
    // No core files from the crashes on purpose.
    const rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <mode> <log dir> [give up after ms]\n", argv[0]);
        return 2;
    }
    const QByteArray mode = argv[1];
    const int giveUpMs = argc > 3 ? std::atoi(argv[3]) : 20000;
    if (mode != "no-handler")
        ExecutionMonitor::setCrashHandler(&CoreCrashReporter::onCrashReport);

    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tesmar"));
    QCoreApplication::setApplicationName(QStringLiteral("Tesmar Server"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.8.1.26070316"));
    application_logger_impl::ApplicationLoggerImpl::instance()->setConfig(ApplicationLoggerConfig(
        true, true, LogSeverity::Debug, 1048576, 10, false, QString(), QString::fromLocal8Bit(argv[2])));

    return ExecutionMonitor::execute([&] {
        if (mode == "simulate-current" || mode == "no-handler") {
            ExecutionMonitor::simulateCrashInCurrentThread();
        } else if (mode == "simulate-worker") {
            ExecutionMonitor::simulateCrashInWorkerThread();
        } else if (mode == "null-write") {
            runInNamedThread("NullWriter", crashChildWriteToNull);
        } else if (mode == "stack-overflow") {
            runInNamedThread("StackEater", [] { crashChildRecurse(0); }, 1024 * 1024);
        } else if (mode == "abort") {
            crashChildAbort();
        } else if (mode == "divide-by-zero") {
            crashChildDivideByZero(0);
        } else if (mode == "unmonitored-thread") {
            // The handlers are installed by the monitor of this thread; a thread without one keeps the
            // default course of the signal.
            std::thread(crashChildWriteToNull).join();
        } else {
            std::fprintf(stderr, "unknown mode\n");
            std::exit(2);
        }
        QTimer::singleShot(giveUpMs, &application, [] { QCoreApplication::exit(3); });
        QCoreApplication::exec();
    });
}
