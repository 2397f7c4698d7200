/*
 * Counts log lines per pair of kind and peer in windows of time, kept in one hash under a mutex,
 * and decides whether one more line may be written. admit sweeps out ended windows when a window's
 * length has passed since the last sweep, finds or starts the pair's window, and counts the line
 * as written or as left out. Count lines are gathered under the lock and written after its
 * release. Scope puts a peer in a thread-local pointer, through which admitCurrentPeer reaches
 * admit in code that is not told the peer.
 */
#include "peer_log_limiter.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

namespace {

thread_local const QString *t_currentPeer = nullptr;

// A kind comes from a zero-terminated string and so cannot hold this character; countLine can
// split a key at the first one even if the peer's text has more of them.
constexpr QChar kKeySeparator(u'\0');

// Untracked pairs share the key with an empty peer.
QString peerLogPairKey(const char *kind, const QString &peer)
{
    QString key = QLatin1String(kind);
    key += kKeySeparator;
    key += peer;
    return key;
}

} // namespace

PeerLogLimiter::PeerLogLimiter(Clock clock)
    : m_clock(std::move(clock))
{
}

PeerLogLimiter &PeerLogLimiter::instance()
{
    static PeerLogLimiter limiter; // thread-safe one-time initialisation
    return limiter;
}

qint64 PeerLogLimiter::now() const
{
    return m_clock ? m_clock() : QDeadlineTimer::current().deadline();
}

void PeerLogLimiter::setLimits(int maxLinesPerWindow, qint64 windowMsec)
{
    const QMutexLocker locker(&m_mutex);
    m_maxLinesPerWindow = std::max(maxLinesPerWindow, 1);
    m_windowMsec = std::max<qint64>(windowMsec, 1);
}

int PeerLogLimiter::maxLinesPerWindow() const
{
    const QMutexLocker locker(&m_mutex);
    return m_maxLinesPerWindow;
}

qint64 PeerLogLimiter::windowMsec() const
{
    const QMutexLocker locker(&m_mutex);
    return m_windowMsec;
}

void PeerLogLimiter::reset()
{
    const QMutexLocker locker(&m_mutex);
    m_windows.clear();
}

bool PeerLogLimiter::admit(const QString &peer, const char *kind)
{
    QStringList countLines;
    bool admitted = false;
    {
        const QMutexLocker locker(&m_mutex);
        const qint64 nowMsec = now();
        if (nowMsec - m_lastSweepMsec >= m_windowMsec)
            takeEndedWindows(nowMsec, &countLines);

        QString key = peerLogPairKey(kind, peer);
        auto it = m_windows.find(key);
        // With the table full, a new pair falls back to its kind's shared key. That key may still
        // be inserted, so the table can exceed MaxTrackedPairs by one entry per kind.
        if (it == m_windows.end() && m_windows.size() >= MaxTrackedPairs) {
            key = peerLogPairKey(kind, QString());
            it = m_windows.find(key);
        }
        // A window can end between two sweeps. With windows of 60000 ms, a sweep at 60000 keeps a
        // window begun at 10000; at 70000 that window has ended, but no sweep is due, so it is
        // closed and restarted here.
        if (it != m_windows.end() && nowMsec - it->startMsec >= m_windowMsec) {
            if (it->leftOut > 0)
                countLines.append(countLine(key, *it));
            *it = Window{nowMsec, 0, 0};
        }
        if (it == m_windows.end())
            it = m_windows.insert(key, Window{nowMsec, 0, 0});
        if (it->written < m_maxLinesPerWindow) {
            ++it->written;
            admitted = true;
        } else {
            ++it->leftOut;
        }
    }
    // Outside the lock: the message handler may take its time.
    writeLines(countLines);
    return admitted;
}

void PeerLogLimiter::writeEndedWindows()
{
    QStringList countLines;
    {
        const QMutexLocker locker(&m_mutex);
        takeEndedWindows(now(), &countLines);
    }
    writeLines(countLines);
}

void PeerLogLimiter::takeEndedWindows(qint64 nowMsec, QStringList *countLines)
{
    m_lastSweepMsec = nowMsec;
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (nowMsec - it->startMsec < m_windowMsec) {
            ++it;
            continue;
        }
        if (it->leftOut > 0)
            countLines->append(countLine(it.key(), *it));
        it = m_windows.erase(it);
    }
}

QString PeerLogLimiter::countLine(const QString &key, const Window &window) const
{
    const qsizetype separator = key.indexOf(kKeySeparator);
    const QString kind = key.left(separator);
    const QString peer = key.mid(separator + 1);
    // One arg call: a peer's text (an IPv6 scope such as "%4") must not be taken for a placeholder.
    return QStringLiteral("%1 further lines about bad input (%2) from %3 were left out in %4 s")
        .arg(QString::number(window.leftOut), kind, peer.isEmpty() ? QStringLiteral("other peers") : peer,
             QString::number(m_windowMsec / 1000.0));
}

void PeerLogLimiter::writeLines(const QStringList &lines)
{
    for (const QString &line : lines)
        qWarning().noquote() << line;
}

PeerLogLimiter::Scope::Scope(const QString &peer)
    : m_enclosing(t_currentPeer)
{
    // The address is kept, not a copy, so the peer string must outlive the scope.
    t_currentPeer = &peer;
}

PeerLogLimiter::Scope::~Scope()
{
    t_currentPeer = m_enclosing;
}

bool PeerLogLimiter::admitCurrentPeer(const char *kind)
{
    if (t_currentPeer == nullptr)
        return true;
    return instance().admit(*t_currentPeer, kind);
}
