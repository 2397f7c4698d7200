/*
 * Checks how failures are turned into text: exceptions from an executed body become a result code
 * and a logged line, signal numbers and codes become sentences, and an error, a thread name and a
 * stack become one crash message. The formatting functions are called directly with fixed inputs,
 * so no signal has to be raised. The stack walker is tested differently, on the live stack of the
 * running test, through a helper that has external linkage.
 */
#include "execution_monitor.h"
#include "execution_monitor_impl.h"
#include "execution_monitor_impl_posix.h"
#include "log_capture.h"
#include "stack_frame.h"
#include "stack_walker_impl.h"
#include "tsan_annotations.h"

#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

using namespace execution_monitor_impl;

namespace {

struct BodyCase {
    const char *name;
    // May be empty: calling an empty std::function throws std::bad_function_call, so that case
    // ends in result 1 like a body that throws.
    std::function<void()> body;
    int result;
    const char *logged;  // null: nothing logged
};

TEST(ExecutionMonitorTest, executeTurnsThrownExceptionsIntoResultOne)
{
    // In the nested case the inner execute catches the int and returns 1, so the outer body ends
    // normally with 0 and the single logged line comes from the inner call.
    const BodyCase cases[] = {
        {"returns", [] {}, 0, nullptr},
        {"runtime error", [] { throw std::runtime_error("disk is gone"); }, 1, "std::exception: disk is gone"},
        {"integer", [] { throw 42; }, 1, "Unexpected exception"},
        {"empty body", std::function<void()>(), 1, "std::exception: bad_function_call"},
        {"nested", [] { EXPECT_EQ(ExecutionMonitor::execute([] { throw 1; }), 1); }, 0, "Unexpected exception"},
    };
    for (const BodyCase &bodyCase : cases) {
        // Created anew for each case and before execute runs, so that the list compared below
        // holds the messages of this case alone.
        LogCapture captured;
        EXPECT_EQ(ExecutionMonitor::execute(bodyCase.body), bodyCase.result) << bodyCase.name;
        if (bodyCase.logged)
            EXPECT_EQ(captured.messages(), QStringList {QString::fromLatin1(bodyCase.logged)}) << bodyCase.name;
        else
            EXPECT_TRUE(captured.messages().isEmpty()) << bodyCase.name;
    }
}

TEST(ExecutionMonitorTest, crashTextHasItsPiecesInOrder)
{
    // The two-line stack checks that line breaks inside a piece are kept, while blank lines
    // separate the pieces.
    EXPECT_EQ(ExecutionMonitorImpl::crashText(QStringLiteral("Boom."), QStringLiteral("Worker"),
                                              QStringLiteral("a\nb")),
              QStringLiteral("Unable to continue because of a hardware or system error:\n\n\"Boom.\"\n\n"
                             "Thread: Worker\n\nCall stack:\na\nb\n\n"
                             "Sorry, but this error is unrecoverable, application will be closed."));
}

TEST(ExecutionMonitorTest, threadNameIsMainThreadOrTheQThreadName)
{
    EXPECT_EQ(ExecutionMonitorImpl::currentThreadName(), QStringLiteral("Main Thread"));
    QString workerName;
    // The lambda writes to a local by reference, so the thread must have ended before this
    // function returns.
    QThread *worker = QThread::create([&] {
        workerName = ExecutionMonitorImpl::currentThreadName();
        TsanAnnotations::release(&workerName);
    });
    // Set before start, so the name is in place when the worker asks for it.
    worker->setObjectName(QStringLiteral("SocketWorker"));
    worker->start();
    // Must come before both the delete, since destroying a running QThread is fatal, and the read
    // of workerName.
    worker->wait();
    TsanAnnotations::acquire(&workerName); // QThread::wait orders it, out of the sanitizer's sight
    delete worker;
    EXPECT_EQ(workerName, QStringLiteral("SocketWorker"));
}

TEST(ExecutionMonitorTest, signalTexts)
{
    const struct {
        int signal;
        int code;
        // The one row that sets this is a SIGSEGV, and it expects the stack text instead of the
        // access text.
        bool stackOverflow;
        const char *text;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, false,
         "The thread tried to read from or write to a virtual address that it does not have appropriate access to."},
        {SIGSEGV, SEGV_ACCERR, true, "The thread used up its stack."},
        {SIGBUS, BUS_ADRALN, false,
         "The thread tried to read or write data that is misaligned on hardware that does not provide alignment."},
        {SIGBUS, BUS_ADRERR, false,
         "The thread tried to access a page that was not present and the system could not load the page."},
        {SIGILL, ILL_ILLOPC, false, "The thread tried to execute an invalid instruction."},
        {SIGILL, ILL_PRVOPC, false,
         "The thread tried to execute an instruction whose operation is not allowed in the current machine mode."},
        {SIGFPE, FPE_INTDIV, false, "The thread tried to divide an integer value by an integer divisor of zero."},
        {SIGFPE, FPE_FLTINV, false, "Invalid floating-point operation."},
        {SIGFPE, 0, false, "Unknown exception."},
        {SIGABRT, 0, false, "The program was aborted."},
        {SIGUSR1, 0, false, "Unknown exception."},
    };
    for (const auto &c : cases) {
        // Signal and code are printed because several rows share a signal or a text.
        EXPECT_EQ(ExecutionMonitorImplPosix::exceptionSignalText(c.signal, c.code, c.stackOverflow),
                  QString::fromLatin1(c.text))
            << c.signal << " " << c.code;
    }
}

TEST(StackFrameTest, toString)
{
    // A missing function name is replaced by the address, padded to 8 hex digits up to 0xffffffff
    // and to 16 above: 0x401a0f gives 0x00401a0f.
    const struct {
        StackFrame frame;
        const char *text;
    } cases[] = {
        {{0x401000, QStringLiteral("main"), QStringLiteral("/usr/bin/server"), QStringLiteral("main.cpp"), 12},
         "/usr/bin/server - main, line: 12"},
        {{0x401000, QStringLiteral("main"), QStringLiteral("/usr/bin/server"), QString(), 0}, "/usr/bin/server - main"},
        {{0x401a0f, QString(), QStringLiteral("/usr/bin/server"), QString(), 0}, "/usr/bin/server - 0x00401a0f()"},
        {{0x7f31782a8eecULL, QString(), QString(), QString(), 0}, "0x00007f31782a8eec()"},
        {{0xffffffffULL, QString(), QString(), QString(), 0}, "0xffffffff()"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.frame.toString(), QString::fromLatin1(c.text));
}

} // namespace

// Exported (the test links with -rdynamic), so the walk can name it.
__attribute__((noinline)) QString stackWalkerTestCaller(int skipFrames, int maxFrames)
{
    return StackWalkerImpl::create(nullptr)->callStackText(skipFrames, maxFrames);
}

namespace {

TEST(StackWalkerTest, walksFromTheCallerWithinTheLimits)
{
    // Compared as a string, because splitting an empty string still gives a list of one element.
    EXPECT_EQ(stackWalkerTestCaller(0, 0), QString());

    const QStringList frames = stackWalkerTestCaller(0, 150).split(QLatin1Char('\n'));
    // Stops the test here if the walk is too short, since at(1) below would be out of range.
    ASSERT_GE(frames.size(), 3);
    EXPECT_LE(frames.size(), 150);
    EXPECT_TRUE(frames.at(1).contains(QStringLiteral("stackWalkerTestCaller(int, int)"))) << frames.join('\n').toStdString();

    EXPECT_EQ(stackWalkerTestCaller(0, 3).split(QLatin1Char('\n')).size(), 3);
    // Skipped frames count towards the maximum: 3 walked less 2 skipped leaves 1 line.
    EXPECT_EQ(stackWalkerTestCaller(2, 3).split(QLatin1Char('\n')).size(), 1);
}

} // namespace
