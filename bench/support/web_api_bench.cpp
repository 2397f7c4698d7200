/*
 * Runs wrk as a child process while the calling thread keeps its event loop turning, then reads
 * single figures out of wrk's text report. runWrk stores the merged output and the thread's CPU
 * time in a WrkRun, whose methods search that text afresh on each call. The event loop needs the
 * application object that runForSeconds creates, so runs belong inside the function passed to it.
 */
#include "web_api_bench.h"

#include "network_message_processor.h"
#include "web_layer_parts.h"
#include "zuredu_dovado.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <sys/resource.h>

namespace bench_support {
void runCleanUps();
}

namespace bench_web_api {

namespace {

// Counts the calling thread alone, so wrk and other threads stay out; a cost is the difference of
// two readings on one thread.
double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

void serveWebApi(ZureduDovado *server, TcpListener *listener, bool lowDelay)
{
    web_layer_parts::serveWebApi(server, new NetworkMessageProcessor(server, server), listener, lowDelay);
}

QString sessionCookieHeader(const QByteArray &sessionId)
{
    return QStringLiteral("Cookie: TesmarUserSessionId=") + QString::fromLatin1(sessionId.toHex());
}

QStringList wrkArguments(int threads, int connections, int seconds)
{
    return {QStringLiteral("-t%1").arg(threads), QStringLiteral("-c%1").arg(connections),
            QStringLiteral("-d%1s").arg(seconds), QStringLiteral("--latency")};
}

QString WrkRun::figure(const QString &pattern) const
{
    // Group 1 is what comes back, so each pattern needs a capture group.
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(QString::fromLatin1(output));
    return match.hasMatch() ? match.captured(1) : QStringLiteral("?");
}

double WrkRun::requests() const
{
    return figure(QStringLiteral("(\\d+) requests in")).toDouble();
}

QString WrkRun::requestsPerSecond() const
{
    return figure(QStringLiteral("Requests/sec:\\s+([\\d.]+)"));
}

QString WrkRun::transferPerSecond() const
{
    return figure(QStringLiteral("Transfer/sec:\\s+(\\S+)"));
}

QString WrkRun::latencyP50() const
{
    return figure(QStringLiteral("\\n\\s+50%\\s+(\\S+)"));
}

QString WrkRun::latencyP99() const
{
    return figure(QStringLiteral("\\n\\s+99%\\s+(\\S+)"));
}

QString WrkRun::non2xx() const
{
    // wrk prints this line only when such responses occurred, so "?" is the normal result of a run
    // without them.
    return figure(QStringLiteral("Non-2xx or 3xx responses: (\\d+)"));
}

double WrkRun::mainThreadUsPerRequest() const
{
    const double count = requests();
    // 2 s of CPU over 100,000 requests gives 20 us; a report without a count gives 0 instead of a
    // division by zero.
    return count > 0 ? mainThreadSeconds * 1e6 / count : 0.0;
}

WrkRun runWrk(const QStringList &arguments)
{
    QProcess wrk;
    wrk.setProcessChannelMode(QProcess::MergedChannels);
    WrkRun run;
    const double before = threadCpuSeconds();
    wrk.start(QStringLiteral("wrk"), arguments);
    // Blocking in waitForFinished would leave wrk's requests unanswered by this thread. If wrk
    // cannot start, the loop ends and the output stays empty.
    while (wrk.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    run.mainThreadSeconds = threadCpuSeconds() - before;
    run.output = wrk.readAll();
    return run;
}

int runForSeconds(int argc, char **argv, const std::function<int(int seconds)> &run)
{
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 10;
    const int result = run(seconds > 0 ? seconds : 10);
    bench_support::runCleanUps();
    return result;
}

} // namespace bench_web_api
