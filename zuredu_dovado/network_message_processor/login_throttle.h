#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class ZureduDovado;

// Slows password guessing down. Failed logins are counted per account (the user name as sent) and per peer
// address; once one of them has failed kMaxFailures times within kFailureWindowMsec it is locked out. Each later
// lock-out lasts twice as long as the one before, up to kMaxLockoutMsec, until a whole window has passed without a
// failure after the last lock-out ended.
// During a lock-out logins of that account or from that address are refused without a password check, each after
// a delay. A successful login clears the account and the address.
//
// One throttle per server, made on first use as the server's child. Main thread only.
class LoginThrottle : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxFailures = 5;
    static constexpr qint64 kFailureWindowMsec = 15 * 60 * 1000;
    static constexpr qint64 kFirstLockoutMsec = 60 * 1000;
    static constexpr qint64 kMaxLockoutMsec = 15 * 60 * 1000;
    static constexpr int kRefusalDelayMsec = 2000;

    static LoginThrottle *of(ZureduDovado *server);

    explicit LoginThrottle(QObject *parent);

    // How long the account or the address (a null address counts as none) stays locked out; 0 when neither is.
    qint64 lockoutRemainingMsec(const QString &userName, const QHostAddress &address);
    // Counts the failure; returns the lock-out it started in milliseconds, or 0.
    qint64 recordFailure(const QString &userName, const QHostAddress &address);
    void recordSuccess(const QString &userName, const QHostAddress &address);

    // How long a login refused by a lock-out waits for its answer.
    int refusalDelayMsec() const { return m_refusalDelayMsec; }

    // For tests: the clock in milliseconds (a monotonic one by default) and the refusal delay.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    void setRefusalDelayMsec(int msec) { m_refusalDelayMsec = msec; }

private:
    struct Record
    {
        QList<qint64> failureTimes;
        qint64 lockedUntil = 0;
        qint64 lastLockoutMsec = 0;
    };

    static QStringList keys(const QString &userName, const QHostAddress &address);
    qint64 recordFailure(const QString &key, qint64 now);
    // Drops failures that left the window and records with nothing left to remember.
    void forgetStale(qint64 now);

    std::function<qint64()> m_clock;
    int m_refusalDelayMsec = kRefusalDelayMsec;
    QHash<QString, Record> m_records;
    qint64 m_lastSweep = 0;
};

