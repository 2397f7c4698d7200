#include "login_throttle.h"

#include "zuredu_dovado.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>

namespace {

// Records are swept at most this often, and only while there are more than kSweepAbove of them: addresses and
// names that fail once and never come back are forgotten as their window passes.
constexpr qint64 kSweepIntervalMsec = 60 * 1000;
constexpr qsizetype kSweepAbove = 1000;

qint64 monotonicMsec()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    // Never 0, so that a lock-out time of 0 means none.
    return timer.elapsed() + 1;
}

} // namespace

LoginThrottle *LoginThrottle::of(ZureduDovado *server)
{
    auto *throttle = server->findChild<LoginThrottle *>(QString(), Qt::FindDirectChildrenOnly);
    return throttle ? throttle : new LoginThrottle(server);
}

LoginThrottle::LoginThrottle(QObject *parent)
    : QObject(parent)
    , m_clock(&monotonicMsec)
{
}

QStringList LoginThrottle::keys(const QString &userName, const QHostAddress &address)
{
    QStringList keys{QStringLiteral("user:") + userName};
    if (!address.isNull())
        keys.append(QStringLiteral("address:") + address.toString());
    return keys;
}

qint64 LoginThrottle::lockoutRemainingMsec(const QString &userName, const QHostAddress &address)
{
    const qint64 now = m_clock();
    qint64 remaining = 0;
    for (const QString &key : keys(userName, address)) {
        const auto it = m_records.constFind(key);
        if (it != m_records.cend())
            remaining = std::max(remaining, it->lockedUntil - now);
    }
    return remaining;
}

qint64 LoginThrottle::recordFailure(const QString &userName, const QHostAddress &address)
{
    const qint64 now = m_clock();
    forgetStale(now);
    qint64 lockout = 0;
    for (const QString &key : keys(userName, address))
        lockout = std::max(lockout, recordFailure(key, now));
    return lockout;
}

qint64 LoginThrottle::recordFailure(const QString &key, qint64 now)
{
    Record &record = m_records[key];
    record.failureTimes.removeIf([now](qint64 time) { return now - time >= kFailureWindowMsec; });
    // A quiet window after the last failure and lock-out ends the growth of the lock-outs too.
    if (record.failureTimes.isEmpty() && now - record.lockedUntil >= kFailureWindowMsec)
        record = Record();
    record.failureTimes.append(now);
    if (record.failureTimes.size() < kMaxFailures)
        return 0;
    // Each lock-out that follows another within the window lasts twice as long.
    const qint64 lockout = record.lockedUntil > 0 && record.lastLockoutMsec > 0
                               ? std::min(record.lastLockoutMsec * 2, kMaxLockoutMsec)
                               : kFirstLockoutMsec;
    record.lockedUntil = now + lockout;
    record.lastLockoutMsec = lockout;
    return lockout;
}

void LoginThrottle::recordSuccess(const QString &userName, const QHostAddress &address)
{
    for (const QString &key : keys(userName, address))
        m_records.remove(key);
}

void LoginThrottle::forgetStale(qint64 now)
{
    if (m_records.size() <= kSweepAbove || now - m_lastSweep < kSweepIntervalMsec)
        return;
    m_lastSweep = now;
    m_records.removeIf([now](const QHash<QString, Record>::iterator &it) {
        const Record &record = it.value();
        return now - record.lockedUntil >= kFailureWindowMsec
               && (record.failureTimes.isEmpty() || now - record.failureTimes.constLast() >= kFailureWindowMsec);
    });
}

