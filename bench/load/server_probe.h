#pragma once

// What the server process spends, read from /proc: CPU time of its main thread (the thread whose id is the
// process id) and of all its threads, and its resident set; and how long its main thread keeps a client waiting.

#include <QHash>
#include <QtGlobal>

#include <openssl/ssl.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class ServerProbe
{
public:
    struct Reading
    {
        double mainThreadCpuSeconds = 0;
        double totalCpuSeconds = 0;
        // Per live thread, the time it was ready to run but waited for a CPU (schedstat's second field): on a
        // shared machine, how much of a slow figure is other processes' doing.
        QHash<qint64, double> waitSecondsByThread;
        qint64 rssBytes = 0;
        int threads = 0;
    };

    explicit ServerProbe(qint64 pid)
        : m_pid(pid)
    {
    }

    // The main thread from the scheduler's own account (task/<pid>/schedstat, nanoseconds on a CPU) where the
    // kernel keeps it, which is exact also for short bursts, otherwise from its utime + stime. The total is the
    // process's utime + stime from /proc/<pid>/stat, in clock ticks: unlike a sum over task/*, it keeps the time
    // of threads that have ended (pool threads come and go).
    Reading read() const;

    // The bytes the server's database checkpoint thread has written (its io counters' wchar); -1 without one.
    qint64 checkpointWrites() const;

    // The waiting of the threads that lived at both readings, between them.
    static double waitSecondsBetween(const Reading &first, const Reading &second);

private:
    qint64 m_pid;
};

// The latency of the server's main thread as a client sees it: one connection of its own (no login) sends a TCP ping
// every interval, one at a time, and takes each round trip. The server answers that ping on its main thread, so a
// round trip holds one wait of the ping in the main thread's event queue, plus both socket-worker hops and the
// loopback; an idle server answers in well under a millisecond. While the main thread is stalled the ping in flight
// waits, and the next one leaves once it is answered: a stall shows as one long round trip. The connection is made
// again whenever it closes (a server restart), and a ping in flight then is dropped.
class LoopLatencyProbe
{
public:
    static constexpr qint64 kStallNs = 50'000'000;

    struct Figures
    {
        int samples = 0;
        double p50Ms = 0;
        double p99Ms = 0;
        double maxMs = 0;
        int stalls = 0; // round trips over kStallNs
    };

    LoopLatencyProbe(SSL_CTX *context, quint16 port, int intervalMs = 20);
    ~LoopLatencyProbe();
    LoopLatencyProbe(const LoopLatencyProbe &) = delete;
    LoopLatencyProbe &operator=(const LoopLatencyProbe &) = delete;

    void start();
    void stop();

    // The pings sent from fromNs up to toNs (loadNowNs() times).
    Figures between(qint64 fromNs, qint64 toNs) const;
    // Waits up to timeoutMs until a ping sent at or after afterNs has come back, so that every stall before afterNs
    // is in the figures; false when none came.
    bool settle(qint64 afterNs, int timeoutMs) const;

private:
    void run();

    SSL_CTX *m_context;
    quint16 m_port;
    qint64 m_intervalNs;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::pair<qint64, qint64>> m_samples; // send time, round trip
};
