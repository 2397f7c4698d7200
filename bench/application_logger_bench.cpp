// Log lines per second through the application logger with file output on, from one to eight threads.
#include "application_logger_impl.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir *g_logsDir = nullptr;

void configureLogger()
{
    static const bool configured = [] {
        g_logsDir = new QTemporaryDir();
        application_logger_impl::ApplicationLoggerImpl::instance()->setConfig(ApplicationLoggerConfig(
            false, true, LogSeverity::Debug, 64 * 1024 * 1024, 4, false, QString(), g_logsDir->path()));
        return true;
    }();
    (void)configured;
}

void BM_LogLineToFile(benchmark::State &state)
{
    if (state.thread_index() == 0)
        configureLogger();
    const QString user = QStringLiteral("user-%1").arg(state.thread_index());
    qint64 n = 0;
    for (auto _ : state) {
        qInfo() << "Request handled for" << user << "id" << n << "in" << 12 << "ms";
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLineToFile)->Threads(1)->Threads(8)->UseRealTime();

// A line below the configured severity costs only the event construction.
void BM_SuppressedDebugLine(benchmark::State &state)
{
    configureLogger();
    auto *logger = application_logger_impl::ApplicationLoggerImpl::instance();
    ApplicationLoggerConfig config = logger->config();
    config.m_severity = LogSeverity::Info;
    logger->setConfig(config);
    for (auto _ : state)
        qDebug() << "suppressed" << 42;
    state.SetItemsProcessed(state.iterations());
    config.m_severity = LogSeverity::Debug;
    logger->setConfig(config);
}
BENCHMARK(BM_SuppressedDebugLine);

} // namespace

int main(int argc, char **argv)
{
    // Keeps the logger's default directories inside a temporary one as well.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_logsDir;
    return 0;
}
