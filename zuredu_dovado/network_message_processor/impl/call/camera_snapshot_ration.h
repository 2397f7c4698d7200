#pragma once

#include <QHash>
#include <QObject>

#include <functional>

class ZureduDovado;

namespace network_message_processor_impl {

// Keeps each user's camera snapshots to what a camera sends: a small picture every second or so. A snapshot has no
// answer, so nothing else holds its sender back, and every one relayed goes to every room mate. A snapshot larger
// than kMaxBytes, or one beyond kBurst at once and two a second after that (a bucket of kBurst places, one more
// every kIntervalMsec), is not relayed; the sender is not told, as a broadcast has no refusal. The log gets one line
// as a user's snapshots begin to be dropped: drops that follow the last one within kBurstGapMsec belong to the same
// burst. The ration counts the user's snapshots from all his sessions together. One ration per server, made on
// first use as the server's child. Main thread only.
class CameraSnapshotRation : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype kMaxBytes = 1024 * 1024;
    static constexpr int kBurst = 4;
    static constexpr qint64 kIntervalMsec = 500;
    static constexpr qint64 kBurstGapMsec = 10000;

    static CameraSnapshotRation *of(ZureduDovado *server);

    // Without a clock (milliseconds) the ration reads a monotonic one.
    explicit CameraSnapshotRation(QObject *parent, std::function<qint64()> clock = {});

    // Whether the user's snapshot of imageBytes may be relayed now; one that may takes its place in the ration.
    bool admit(qint64 userId, qsizetype imageBytes);

private:
    struct Account {
        // When the user's next snapshot would find the bucket full again: each one admitted moves it on by
        // kIntervalMsec from now or from where it was, whichever is later.
        qint64 fullAtMsec = 0;
        qint64 lastDropMsec = 0;
        bool hasDropped = false;
    };

    void drop(Account &account, qint64 userId, qsizetype imageBytes, qint64 now);
    // Forgets the users whose bucket is full and whose last burst has ended: they start afresh as before.
    void forgetIdle(qint64 now);

    std::function<qint64()> m_clock;
    QHash<qint64, Account> m_accounts;
    qint64 m_lastSweepMsec = 0;
};

} // namespace network_message_processor_impl
