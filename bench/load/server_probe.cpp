/*
 * Measures a server process from outside, through its /proc files and through the pings of a
 * client connection. ServerProbe keeps just the process id and reads the files anew on every call;
 * their CPU and wait figures are running totals, so a cost is the difference of two readings.
 * LoopLatencyProbe runs a thread of its own that owns the connection and appends samples under a
 * mutex, which between() and settle() take from the caller's thread. The usual order is start(),
 * the work to be measured, settle() with the end time, then between() for that span.
 */
#include "server_probe.h"

#include "load_connection.h"
#include "load_worker.h"

#include "handshake_request.h"
#include "network_message.h"
#include "network_message_type.h"
#include "tcp_ping_request.h"
#include "tcp_ping_response.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace {

// A file that cannot be opened, such as that of a thread that has just ended, reads as empty,
// which the parsers below turn into zero or a fallback.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double statCpuSeconds(const QString &directory)
{
    // The command name in parentheses may hold spaces: the fields are counted after its closing one.
    const QByteArray stat = readAll(directory + QStringLiteral("/stat"));
    // The name may itself hold a ')', so the last one in the line is taken.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    // Skipping ") " puts the state, field 3, at index 0, so field n is at index n - 3: 14 becomes
    // 11 and 15 becomes 12. value() gives an empty array past the end, which counts as 0.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the state field that follows the name.
    const qint64 ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
    // At 100 ticks a second, 250 ticks make 2.5 seconds.
    return double(ticks) / double(::sysconf(_SC_CLK_TCK));
}

double threadCpuSeconds(const QString &taskDirectory)
{
    const QByteArray schedstat = readAll(taskDirectory + QStringLiteral("/schedstat"));
    if (!schedstat.isEmpty())
        return double(schedstat.split(' ').value(0).toLongLong()) / 1e9;
    return statCpuSeconds(taskDirectory);
}

} // namespace

// The files are read one after another, so the figures belong to slightly different moments. Once
// the process is gone from /proc, the reading is all zeros.
ServerProbe::Reading ServerProbe::read() const
{
    Reading reading;
    const QString root = QStringLiteral("/proc/%1").arg(m_pid);
    reading.mainThreadCpuSeconds = threadCpuSeconds(root + QStringLiteral("/task/%1").arg(m_pid));
    reading.totalCpuSeconds = statCpuSeconds(root);
    const QString taskRoot = root + QStringLiteral("/task");
    for (const QString &task : QDir(taskRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ++reading.threads;
        const QByteArray schedstat = readAll(taskRoot + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        reading.waitSecondsByThread.insert(task.toLongLong(), double(schedstat.split(' ').value(1).toLongLong()) / 1e9);
    }
    for (const QByteArray &line : readAll(QStringLiteral("/proc/%1/status").arg(m_pid)).split('\n')) {
        // The kernel gives this value in kB: "VmRSS: 2048 kB" becomes 2097152 bytes.
        if (line.startsWith("VmRSS:"))
            reading.rssBytes = line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return reading;
}

qint64 ServerProbe::checkpointWrites() const
{
    const QString taskRoot = QStringLiteral("/proc/%1/task").arg(m_pid);
    for (const QString &task : QDir(taskRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The file ends in a newline, hence trimmed(). Linux keeps at most 15 characters of a
        // thread name, and this one has 14.
        if (readAll(taskRoot + QLatin1Char('/') + task + QStringLiteral("/comm")).trimmed() != "db checkpoints")
            continue;
        for (const QByteArray &line : readAll(taskRoot + QLatin1Char('/') + task + QStringLiteral("/io")).split('\n')) {
            if (line.startsWith("wchar:"))
                return line.mid(6).trimmed().toLongLong();
        }
    }
    return -1;
}

// Threads found in just one of the readings add nothing: {10: 1.0, 11: 2.0} and then {10: 1.5, 12:
// 4.0} give 0.5.
double ServerProbe::waitSecondsBetween(const Reading &first, const Reading &second)
{
    double seconds = 0;
    for (auto it = second.waitSecondsByThread.cbegin(); it != second.waitSecondsByThread.cend(); ++it) {
        const auto before = first.waitSecondsByThread.constFind(it.key());
        if (before != first.waitSecondsByThread.cend())
            seconds += *it - *before;
    }
    return seconds;
}

// The context is kept as a plain pointer and used for each new connection, so it must outlive the
// running thread.
LoopLatencyProbe::LoopLatencyProbe(SSL_CTX *context, quint16 port, int intervalMs)
    : m_context(context)
    , m_port(port)
    , m_intervalNs(qint64(intervalMs) * 1'000'000)
{
}

// Destroying a std::thread that is still joinable ends the program, and run() uses the members
// until it is joined.
LoopLatencyProbe::~LoopLatencyProbe()
{
    stop();
}

// Call it only while no thread is running: assigning over a joinable std::thread terminates the
// program. Samples of an earlier run are kept.
void LoopLatencyProbe::start()
{
    m_stopping.store(false);
    m_thread = std::thread([this] { run(); });
}

void LoopLatencyProbe::stop()
{
    m_stopping.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

void LoopLatencyProbe::run()
{
    using namespace client_server_protocol;
    LoadConnection connection;
    bool handshakeSent = false;
    bool ready = false;
    quint32 pingId = 0; // the ping in flight, 0: none
    qint64 pingSentNs = 0;
    qint64 nextPingNs = 0;
    qint64 nextConnectNs = 0;
    QList<QByteArray> payloads;
    while (!m_stopping.load()) {
        qint64 now = loadNowNs();
        if (connection.state() == LoadConnection::State::Closed) {
            if (now < nextConnectNs) {
                ::usleep(10'000);
                continue;
            }
            // Set before the attempt, so that failed ones are also spaced 100 ms apart. The ping
            // id is cleared because its answer cannot arrive on a new connection, and a leftover
            // id would hold back all further pings.
            nextConnectNs = now + 100'000'000;
            handshakeSent = ready = false;
            pingId = 0;
            if (!connection.open(m_context, m_port))
                continue;
        }
        if (connection.isOpen() && !handshakeSent) {
            // The ping needs no login; the handshake tells the server how to speak to this client.
            connection.send(HandshakeRequest(connection.nextRequestId(), 21, HostPort(),
                                             NetworkMessageType::allTypes().values()));
            handshakeSent = true;
        }
        if (ready && pingId == 0 && now >= nextPingNs) {
            pingId = connection.nextRequestId();
            pingSentNs = now;
            // Counted from the actual sending, so a stall is not followed by a burst of overdue
            // pings. At a 20 ms interval, a ping answered after 70 ms is followed at once by the
            // next, and the one after that waits another 20 ms.
            nextPingNs = now + m_intervalNs;
            connection.send(TcpPingRequest(pingId, QDateTime::currentMSecsSinceEpoch(), -1));
        }
        payloads.clear();
        const LoadConnection::State state = connection.service(&payloads);
        // Taken again because service() may have used time; the round trip ends here, for all
        // payloads of this pass.
        now = loadNowNs();
        for (const QByteArray &payload : payloads) {
            // Decoded whole: a frame's leading type may be the mark of compressed arguments.
            const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
            if (!message)
                continue;
            if (message->type().toInt() == NetworkMessageType::HandshakeResponse) {
                ready = true;
            } else if (const auto *response = dynamic_cast<const TcpPingResponse *>(message.get());
                       response && pingId != 0 && response->requestId() == pingId) {
                // With one ping in flight, samples are appended in sending order, which lets
                // settle() look at the last one alone.
                const std::lock_guard lock(m_mutex);
                m_samples.emplace_back(pingSentNs, now - pingSentNs);
                pingId = 0;
            }
        }
        if (state == LoadConnection::State::Closed) {
            connection.close();
            continue;
        }
        // The TLS handshake may wait for the socket to take its first bytes, which POLLIN does not see: it is
        // looked at again every millisecond until it is done.
        const qint64 wakeNs = state == LoadConnection::State::Handshaking ? now + 1'000'000
            : ready && pingId == 0                                       ? nextPingNs
                                                                         : now + 100'000'000;
        // POLLOUT is asked for only with output pending, since a writable socket would otherwise
        // wake the loop constantly. The timeout is rounded up to whole milliseconds, so 300,000 ns
        // left waits 1 ms instead of spinning at 0; an overdue time gives 0, and the cap of 100 ms
        // lets stop() be noticed.
        pollfd descriptor{connection.fd(), short(POLLIN | (connection.hasPendingOutput() ? POLLOUT : 0)), 0};
        ::poll(&descriptor, 1, int(std::clamp<qint64>((wakeNs - now + 999'999) / 1'000'000, 0, 100)));
    }
}

// The end is exclusive, so adjoining spans share no ping. One still in flight is not counted.
LoopLatencyProbe::Figures LoopLatencyProbe::between(qint64 fromNs, qint64 toNs) const
{
    std::vector<qint64> roundTrips;
    {
        // Only the copying is done under the lock; sorting afterwards does not hold up the probe
        // thread.
        const std::lock_guard lock(m_mutex);
        for (const auto &[sentNs, roundTripNs] : m_samples) {
            if (sentNs >= fromNs && sentNs < toNs)
                roundTrips.push_back(roundTripNs);
        }
    }
    Figures figures;
    figures.samples = int(roundTrips.size());
    if (roundTrips.empty())
        return figures;
    std::sort(roundTrips.begin(), roundTrips.end());
    // Takes the sample at the rounded-down index: of ten, p50 is index 5, the sixth smallest, and
    // p99 is index 9, the largest.
    const auto at = [&roundTrips](double fraction) {
        return double(roundTrips[std::min(roundTrips.size() - 1, size_t(fraction * double(roundTrips.size())))]) / 1e6;
    };
    figures.p50Ms = at(0.50);
    figures.p99Ms = at(0.99);
    figures.maxMs = double(roundTrips.back()) / 1e6;
    figures.stalls = int(std::count_if(roundTrips.begin(), roundTrips.end(), [](qint64 ns) { return ns > kStallNs; }));
    return figures;
}

// As pings go one at a time, the return of one sent at or after afterNs means that each earlier
// one was answered or dropped. The samples are checked before the deadline, so a timeout of 0
// still looks once.
bool LoopLatencyProbe::settle(qint64 afterNs, int timeoutMs) const
{
    const qint64 deadline = loadNowNs() + qint64(timeoutMs) * 1'000'000;
    for (;;) {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_samples.empty() && m_samples.back().first >= afterNs)
                return true;
        }
        if (loadNowNs() >= deadline)
            return false;
        ::usleep(5'000);
    }
}
