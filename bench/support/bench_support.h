#pragma once

// What the Qt benchmark programs share. A program that links tesmar::bench_qt_main gets a main that creates the
// QCoreApplication, keeps debug and info lines off the output, runs the benchmarks named on the command line and
// then the clean-ups registered here, while the application still exists.

#include <QtGlobal>

#include <functional>

namespace bench_support {

// Runs the deferred work of one event-loop turn (deferred deletions, queued calls, the storage's commit).
void finishTurn();

// Bytes the heap has handed out and not taken back.
qint64 heapInUse();

// Kilobytes of the process's peak resident set; -1 when unknown.
qint64 peakRssKb();

// Runs after the benchmarks, before the application object goes (e.g. deleting an engine a fixture built).
void atExit(std::function<void()> cleanUp);

} // namespace bench_support
