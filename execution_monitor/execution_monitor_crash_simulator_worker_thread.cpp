/*
 * Crashes inside ExecutionMonitor::execute, so the worker thread is monitored when the fault
 * comes.
 */
#include "execution_monitor_crash_simulator_worker_thread.h"

#include "execution_monitor.h"

void ExecutionMonitorCrashSimulatorWorkerThread::run()
{
    ExecutionMonitor::execute([] { ExecutionMonitor::simulateCrashInCurrentThread(); });
}
