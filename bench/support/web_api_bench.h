#pragma once

// The web side of the server as the web API benchmark tools run it, and wrk driving it: the runs of wrk while the
// event loop serves them, the figures of wrk's report and the main thread's CPU time over each run.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class TcpListener;
class ZureduDovado;

namespace bench_web_api {

// The web API on the listener's HTTP connections as the program wires it: the kit's HTTP server, the API dispatch
// and its authenticator. lowDelay sets TCP_NODELAY on each connection.
void serveWebApi(ZureduDovado *server, TcpListener *listener, bool lowDelay = true);

// The header that carries a web session to the server.
QString sessionCookieHeader(const QByteArray &sessionId);

// wrk's arguments for a run of the seconds with the threads and keep-alive connections, latency percentiles on.
QStringList wrkArguments(int threads, int connections, int seconds);

// One run of wrk: its report and the main thread's CPU time (user + system) while the event loop served it.
struct WrkRun {
    QByteArray output;
    double mainThreadSeconds = 0;

    // The first capture of the pattern in the report; "?" when it is not there.
    QString figure(const QString &pattern) const;
    double requests() const;
    QString requestsPerSecond() const;
    QString transferPerSecond() const;
    QString latencyP50() const;
    QString latencyP99() const;
    QString non2xx() const;
    // The main thread's time per request answered, in microseconds.
    double mainThreadUsPerRequest() const;
};

WrkRun runWrk(const QStringList &arguments);

// The main of a tool: the application, run with the seconds of the first argument (10 when missing or not a
// positive number), then the clean-ups, while the application still exists.
int runForSeconds(int argc, char **argv, const std::function<int(int seconds)> &run);

} // namespace bench_web_api
