#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ZureduDovado;

// Slows password guessing down on every login path (framed logins, the web API's login, Basic credentials and
// directory logins alike) without handing anyone a way to lock others out.
//
// Failed logins are counted per account and address (guessing one account's password from one place) and per peer
// address (guessing many names from one place). An account from an address is locked out once it has failed
// maxFailures times within failureWindowMsec: its logins from there are refused after a delay without a password
// check, while colleagues behind the same address log in as before. A whole address is locked out only after
// maxAddressFailures failures within addressFailureWindowMsec, whatever the names. Each later lock-out lasts twice as long as the one before, up to
// maxLockoutMsec, until a whole window has passed without a failure after the last lock-out ended.
//
// Failures of an account from all addresses together only slow its answers down (by accountDelayMsec once it has
// failed accountFailuresBeforeDelay times within the window): whoever knows a name may fail its logins, so that count
// never refuses the right password from an address that is not itself locked out, the administrator's included.
//
// A successful login clears its account's failures and that account's share of its address's failures: colleagues
// behind one address who mistype and then log in do not lock their office out, while a successful login of one's
// own account does not wipe out the failures one made guessing others. Each failure remembers the account it was
// checked against, by its exact name, so that a success clears that account's failures only and not those of
// another account whose name folds the same (two local accounts may differ in letter case).
//
// A password check counts from the moment it starts: it is reserved as a failure of the address and of the account
// from that address, and released when its outcome is known. A check starts only while the checks under way leave
// the failures a lock-out allows (one after a lock-out has ended), so logins sent at once are checked no more often
// than logins sent one after another.
//
// Names are counted folded as a directory compares them (countedName: compatibility forms such as full-width
// letters taken as the plain ones, letter case and leading, trailing and repeated spaces ignored), known or not, so
// that an unknown name is treated like a known one and every spelling that would reach one directory entry shares
// its pauses. Local names are exact, but counted the same way: two local accounts that differ only in letter case
// share their pauses. A null address counts as one address of its own. One throttle per server, made on first use
// as the server's child. Main thread only.
//
// A name longer than any account's (kMaxNameLength, the local name check's limit) can match nothing: it is never
// folded, since folding grows with the square of a run of combining marks, and is counted under its address alone,
// so that no record keeps it. The paths that log in refuse it as a wrong password before anything else looks at it.
// A name is folded once: the folds of the latest names are kept, since one login asks the throttle several times.
class LoginThrottle : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxFailures = 5;
    static constexpr qint64 kFailureWindowMsec = 15 * 60 * 1000;
    static constexpr int kMaxAddressFailures = 50;
    static constexpr qint64 kAddressFailureWindowMsec = 10 * 60 * 1000;
    static constexpr qint64 kFirstLockoutMsec = 60 * 1000;
    static constexpr qint64 kMaxLockoutMsec = 15 * 60 * 1000;
    static constexpr int kRefusalDelayMsec = 2000;
    static constexpr int kAccountFailuresBeforeDelay = 5;
    static constexpr int kAccountDelayMsec = 2000;
    static constexpr qsizetype kMaxNameLength = 128;

    struct Settings
    {
        // Failures of one account from one address within the window that lock it out there.
        int maxFailures = kMaxFailures;
        qint64 failureWindowMsec = kFailureWindowMsec;
        // Failures of one address, whatever the names, within its window that lock the whole address out: many
        // people share an address behind an office's router or a proxy, so only a guesser reaches this.
        int maxAddressFailures = kMaxAddressFailures;
        qint64 addressFailureWindowMsec = kAddressFailureWindowMsec;
        qint64 firstLockoutMsec = kFirstLockoutMsec;
        qint64 maxLockoutMsec = kMaxLockoutMsec;
        // How long a login refused by a lock-out waits for its answer.
        int refusalDelayMsec = kRefusalDelayMsec;
        // Failures of one account from all addresses within the window after which its answers wait
        // accountDelayMsec.
        int accountFailuresBeforeDelay = kAccountFailuresBeforeDelay;
        int accountDelayMsec = kAccountDelayMsec;
    };

    enum class CheckAdmission {
        Reserved,
        LockedOut, // the address, or the account from it, is locked out
        Full,      // the checks under way from the address take every failure left before a lock-out
    };

    static LoginThrottle *of(ZureduDovado *server);

    explicit LoginThrottle(QObject *parent);

    // Whether a password check of the account from the address may start now.
    CheckAdmission checkAdmission(const QString &userName, const QHostAddress &address);
    // Reserves a password check of the account from the address when it may start; each reserved check is released
    // once, before its outcome is recorded.
    CheckAdmission reserveCheck(const QString &userName, const QHostAddress &address);
    void releaseCheck(const QString &userName, const QHostAddress &address);
    // Runs retry on a later turn, once a check reserved from the address has been released (and its outcome
    // recorded); not when context is gone by then.
    void waitForCheckRelease(const QHostAddress &address, QObject *context, std::function<void()> retry);

    // How long the address, or the account from that address, stays locked out; 0 when neither is.
    qint64 lockoutRemainingMsec(const QString &userName, const QHostAddress &address);
    // Whether the whole address is locked out now, whatever the name, and not only an account from it.
    bool addressLockedOut(const QHostAddress &address);
    // How long an answer to a login of the account waits, for its recent failures from anywhere; 0 for none.
    int accountDelayMsec(const QString &userName);
    // Counts the failure of a login sent under userName; account names the account it was checked against as that
    // account's name is stored (the directory login takes names in lower case), the name sent when empty. Returns
    // the lock-out it started in milliseconds, or 0.
    qint64 recordFailure(const QString &userName, const QHostAddress &address, const QString &account = QString());
    // Clears the failures recorded against the account (its exact name) from everywhere and its share of the
    // address's.
    void recordSuccess(const QString &account, const QHostAddress &address);

    // Whether the name is longer than any account's: such a login is refused without a check.
    static bool isLongerThanAnyName(const QString &userName) { return userName.size() > kMaxNameLength; }
    // The name a login is counted under; empty for a name longer than any account's.
    static QString countedName(const QString &userName);
    // A name as the log shows it: one longer than any account's is cut there.
    static QString shownName(const QString &userName);

    int refusalDelayMsec() const { return m_settings.refusalDelayMsec; }

    const Settings &settings() const { return m_settings; }
    void setSettings(const Settings &settings) { m_settings = settings; }
    // For tests: the clock in milliseconds (a monotonic one by default) and the refusal delay.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    void setRefusalDelayMsec(int msec) { m_settings.refusalDelayMsec = msec; }

private:
    struct Failure
    {
        qint64 time = 0;
        // The account the failure was checked against, by its exact name.
        QString account;
    };
    struct Record
    {
        // The latest failures, oldest first; no more are kept than a lock-out or the delay needs.
        QList<Failure> failures;
        qint64 lockedUntil = 0;
        qint64 lastLockoutMsec = 0;
    };

    static QString addressKey(const QHostAddress &address);
    // Empty for a name longer than any account's, which counts under its address alone.
    QString accountAtAddressKey(const QString &userName, const QHostAddress &address);
    QString accountKey(const QString &userName);
    // countedName, folded once for the latest names.
    QString foldedOnce(const QString &userName);
    // Removes the account's failures from the record under the key; forgets a record left without failures and
    // lifts a lock-out that the failures left no longer reach.
    void clearFailuresOf(const QString &key, const QString &account, int limit, bool keepsLockout);
    // Adds the failure to the record; with a limit above 0, locks it out when the limit is reached and returns
    // the lock-out.
    qint64 addFailure(Record &record, Failure failure, int limit, qint64 window, bool locks, qint64 now) const;
    // Whether the record holds `count` failures within the window.
    bool hasRecentFailures(const Record &record, int count, qint64 now) const;
    // Drops failures that left the window and records with nothing left to remember.
    void forgetStale(qint64 now);
    // How many checks under the key may be under way: the failures left before its lock-out, at least one.
    int checksAllowed(const QString &key, int limit, qint64 window, qint64 now) const;

    struct Waiter {
        QPointer<QObject> context;
        std::function<void()> retry;
    };

    std::function<qint64()> m_clock;
    Settings m_settings;
    QHash<QString, Record> m_records;
    // Checks under way by address key and by account-at-address key.
    QHash<QString, int> m_checksUnderWay;
    // Logins that found their address's checks all taken, by address key.
    QHash<QString, QList<Waiter>> m_waiters;
    qint64 m_lastSweep = 0;
    // The folds of the latest names, by the name sent.
    QHash<QString, QString> m_foldedNames;
};
