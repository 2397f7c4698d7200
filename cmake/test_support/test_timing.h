#pragma once

// Ceilings of the waits in tests. Every wait is for a condition; its ceiling is reached only when the condition never
// comes, that is on a real fault. Sanitizers and slow or busy machines stretch every duration alike, so each ceiling
// is written for a quick machine and multiplied by one factor, which scripts/test sets from the build type, the
// number of cores and the machine's load in TESMAR_TEST_TIME_FACTOR (1 when unset). The load changes while the tests
// run: a machine busier than it was when the factor was set (TESMAR_TEST_LOAD_SCALE, the load scripts/test took)
// stretches the factor by as much. Python peers read the variable as it was given.

#include <chrono>

// The factor, at least 1 and at least the one given, following the load. Any thread.
int testTimeFactor();

// A ceiling in milliseconds, stretched by the factor (saturating at INT_MAX).
int waitCeilingMs(int baseMs);

inline std::chrono::milliseconds waitCeiling(std::chrono::milliseconds base)
{
    return std::chrono::milliseconds(static_cast<long long>(base.count()) * testTimeFactor());
}

// Runs the calling thread's event loop until it has handled at least one event, or for at most maxMsec when none
// comes, and returns: the step of a loop that waits for a condition. Unlike processEvents(flags, maxMsec), which
// returns at once when nothing is pending, it sleeps while nothing happens, so a waiting test thread leaves the
// processors to the server and to the test's other threads.
void processEventsOrSleep(int maxMsec);
