#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// Keeps the lines about a peer's bad input (garbage frames, undecodable messages, malformed requests) from filling
// the log: per peer and kind of line, at most a number of lines in a window of time; the lines beyond are left
// out and counted, and once the window has ended one line tells how many were left out. A peer that floods the
// server with garbage then costs a few lines a minute instead of one line per frame.
//
// Thread-safe. The caller writes an admitted line itself, in its own words and at its own level:
//     if (PeerLogLimiter::instance().admit(peer, "http head"))
//         qWarning() << "...";
class PeerLogLimiter
{
public:
    static constexpr int DefaultMaxLinesPerWindow = 10;
    static constexpr qint64 DefaultWindowMsec = 60000;
    // Pairs of peer and kind tracked at once; pairs beyond share one count per kind, so that a flood from many
    // addresses cannot grow the table without bound.
    static constexpr int MaxTrackedPairs = 4096;

    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    // Without a clock the limiter reads the monotonic clock of the system.
    explicit PeerLogLimiter(Clock clock = Clock());

    // The one the server's code logs through.
    static PeerLogLimiter &instance();

    // Values below 1 are raised to 1. Applies to windows that start from now on.
    void setLimits(int maxLinesPerWindow, qint64 windowMsec);
    int maxLinesPerWindow() const;
    qint64 windowMsec() const;
    // Forgets every window without writing its count: for tests that start afresh.
    void reset();

    // Whether one more line of the kind about the peer may be written now. A window of the pair that has ended
    // with lines left out is first closed with its count line. kind is a literal that names the lines, like
    // "framing" or "http head".
    bool admit(const QString &peer, const char *kind);

    // Writes the count lines of every window that has ended with lines left out, and forgets the ended windows.
    // admit does this on its own from time to time.
    void writeEndedWindows();

    // While one lives, the lines the code below asks admitCurrentPeer about on this thread concern this peer's
    // input: the decoders, which do not know whose bytes they read, log through it. Scopes nest.
    class Scope
    {
    public:
        explicit Scope(const QString &peer);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        const QString *m_enclosing;
    };

    // admit for the peer of this thread's innermost scope; true outside any scope (input that is no peer's, such
    // as a file the server reads, is always logged).
    static bool admitCurrentPeer(const char *kind);

private:
    struct Window {
        qint64 startMsec = 0;
        int written = 0;
        int leftOut = 0;
    };

    qint64 now() const;
    // Removes the ended windows and collects the count lines of those that left lines out; under the mutex.
    void takeEndedWindows(qint64 nowMsec, QStringList *countLines);
    QString countLine(const QString &key, const Window &window) const;
    static void writeLines(const QStringList &lines);

    const Clock m_clock;
    mutable QMutex m_mutex;
    int m_maxLinesPerWindow = DefaultMaxLinesPerWindow;
    qint64 m_windowMsec = DefaultWindowMsec;
    qint64 m_lastSweepMsec = 0;
    // Keyed by kind, a zero byte and the peer; the peer is empty in the shared key of untracked pairs.
    QHash<QString, Window> m_windows;
};
