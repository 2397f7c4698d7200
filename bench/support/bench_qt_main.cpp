// Entry point of the Qt benchmark programs (see bench_support.h).
#include "bench_support.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace bench_support {
void runCleanUps();
}

namespace {

// Only warnings and worse reach the output: debug lines of the code under test would swamp the figures.
void dropDebugLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        qt_message_output(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropDebugLines);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench_support::runCleanUps();
    return 0;
}
