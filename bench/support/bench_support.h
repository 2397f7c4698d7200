#pragma once

// What the Qt benchmark programs share. A program that links tesmar::bench_qt_main gets a main that creates the
// QCoreApplication, keeps debug and info lines off the output, runs the benchmarks named on the command line and
// then the clean-ups registered here, while the application still exists.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace benchmark {
class State;
}

namespace bench_support {

// Runs the deferred work of one event-loop turn (deferred deletions, queued calls, the storage's commit).
void finishTurn();

// Bytes the heap has handed out and not taken back.
qint64 heapInUse();

// Kilobytes of the process's peak resident set; -1 when unknown.
qint64 peakRssKb();

// The CPU time the calling thread has used, in seconds.
double threadCpuSeconds();

// The yardstick of file transfers: each iteration copies the file with the cp command (its start included) and
// removes the copy again with the clock stopped.
void copyWithCp(benchmark::State &state, const QString &sourcePath, const QString &targetPath, qint64 fileSize);

// Writes a file of `size` bytes at path, a MiB at a time, in the same repeating pattern of bytes each run. False when
// it could not be written.
bool makePatternedFile(const QString &path, qint64 size);

// A self-signed certificate for 127.0.0.1 servers, made by the openssl command: keyArguments choose the key (for
// example {"-newkey", "rsa:2048"}). False when openssl failed.
bool makeCertificate(const QString &certificatePath, const QString &keyPath, const QStringList &keyArguments);

// Runs after the benchmarks, before the application object goes (e.g. deleting an engine a fixture built).
void atExit(std::function<void()> cleanUp);

} // namespace bench_support
