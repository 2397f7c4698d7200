#pragma once

#include <QString>

#include <functional>

// Runs the bodies of the program's threads. A thrown exception that leaves a body is logged and turned
// into the result 1; a hardware or system fault on a thread that has run a body under the monitor
// (invalid memory access, illegal instruction, arithmetic fault, stack overflow, abort) is turned into a
// crash text with the thread's call stack, handed to the crash handler, and then the process ends.
class ExecutionMonitor
{
public:
    using CrashHandler = std::function<void(const QString &)>;

    // Runs body on the calling thread: 0 when it returns, 1 when it throws.
    static int execute(const std::function<void()> &body);

    // Stores the process's crash handler; set once at start-up, before any thread runs under the monitor.
    static void setCrashHandler(const CrashHandler &handler);

    // Makes the calling thread crash with an invalid memory access.
    static void simulateCrashInCurrentThread();

    // Starts a thread named "ExecutionMonitorCrashSimulatorWorkerThread" that crashes under the monitor;
    // returns at once.
    static void simulateCrashInWorkerThread();
};
