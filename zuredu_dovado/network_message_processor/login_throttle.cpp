#include "login_throttle.h"

#include "directory_server_user_synchronizer_util.h"
#include "failure_answerer.h"
#include "monotonic_clock.h"
#include "pool_turns.h"
#include "zuredu_dovado.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace {

// Records are swept at most this often, and only while there are more than kSweepAbove of them: addresses and
// names that fail once and never come back are forgotten as their window passes.
constexpr qint64 kSweepIntervalMsec = 60 * 1000;
constexpr qsizetype kSweepAbove = 1000;
// Folds kept: more than the logins a server checks at once.
constexpr qsizetype kFoldedNamesKept = 256;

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

// The keys cannot meet: an address never holds a line feed, and the name ends where the last one is.
QString LoginThrottle::addressKey(const QHostAddress &address)
{
    return QStringLiteral("address\n") + address.toString();
}

QString LoginThrottle::accountAtAddressKey(const QString &userName, const QHostAddress &address)
{
    if (isLongerThanAnyName(userName))
        return QString();
    return QStringLiteral("account\n") + foldedOnce(userName) + QStringLiteral("\nat\n") + address.toString();
}

QString LoginThrottle::accountKey(const QString &userName)
{
    if (isLongerThanAnyName(userName))
        return QString();
    return QStringLiteral("account\n") + foldedOnce(userName);
}

QString LoginThrottle::foldedOnce(const QString &userName)
{
    auto it = m_foldedNames.constFind(userName);
    if (it == m_foldedNames.cend()) {
        if (m_foldedNames.size() >= kFoldedNamesKept)
            m_foldedNames.clear();
        it = m_foldedNames.insert(userName, countedName(userName));
    }
    return it.value();
}

QString LoginThrottle::shownName(const QString &userName)
{
    if (!isLongerThanAnyName(userName))
        return userName;
    return userName.left(kMaxNameLength) + QStringLiteral("... (%1 characters)").arg(userName.size());
}

QString LoginThrottle::countedName(const QString &userName)
{
    if (isLongerThanAnyName(userName))
        return QString();
    // A directory matches a name whatever its letter case, its leading and trailing spaces and the width of its
    // letters: all those spellings reach one entry and are counted as one. Compatibility forms first, so that a
    // full-width capital is folded like a plain one.
    return DirectoryServerUserSynchronizerUtil::localUserName(
        userName.normalized(QString::NormalizationForm_KC).simplified());
}

qint64 LoginThrottle::lockoutRemainingMsec(const QString &userName, const QHostAddress &address)
{
    const qint64 now = m_clock();
    qint64 remaining = 0;
    for (const QString &key : {addressKey(address), accountAtAddressKey(userName, address)}) {
        if (key.isEmpty())
            continue;
        const auto it = m_records.constFind(key);
        if (it != m_records.cend())
            remaining = std::max(remaining, it->lockedUntil - now);
    }
    return remaining;
}

bool LoginThrottle::addressLockedOut(const QHostAddress &address)
{
    const auto it = m_records.constFind(addressKey(address));
    return it != m_records.cend() && it->lockedUntil > m_clock();
}

int LoginThrottle::checksAllowed(const QString &key, int limit, qint64 window, qint64 now) const
{
    limit = std::max(1, limit);
    const auto it = m_records.constFind(key);
    if (it == m_records.cend())
        return limit;
    const auto recent = std::count_if(it->failures.cbegin(), it->failures.cend(),
                                      [now, window](const Failure &failure) { return now - failure.time < window; });
    return std::max(1, limit - int(recent));
}

LoginThrottle::CheckAdmission LoginThrottle::checkAdmission(const QString &userName, const QHostAddress &address)
{
    if (lockoutRemainingMsec(userName, address) > 0)
        return CheckAdmission::LockedOut;
    const qint64 now = m_clock();
    const QString byAddress = addressKey(address);
    const QString byAccountAtAddress = accountAtAddressKey(userName, address);
    if (m_checksUnderWay.value(byAddress)
            >= checksAllowed(byAddress, m_settings.maxAddressFailures, m_settings.addressFailureWindowMsec, now)
        || (!byAccountAtAddress.isEmpty()
            && m_checksUnderWay.value(byAccountAtAddress)
                >= checksAllowed(byAccountAtAddress, m_settings.maxFailures, m_settings.failureWindowMsec, now)))
        return CheckAdmission::Full;
    return CheckAdmission::Reserved;
}

LoginThrottle::CheckAdmission LoginThrottle::reserveCheck(const QString &userName, const QHostAddress &address)
{
    const CheckAdmission admission = checkAdmission(userName, address);
    if (admission != CheckAdmission::Reserved)
        return admission;
    for (const QString &key : {addressKey(address), accountAtAddressKey(userName, address)}) {
        if (!key.isEmpty())
            ++m_checksUnderWay[key];
    }
    return admission;
}

void LoginThrottle::releaseCheck(const QString &userName, const QHostAddress &address)
{
    const QString byAddress = addressKey(address);
    for (const QString &key : {byAddress, accountAtAddressKey(userName, address)}) {
        if (key.isEmpty())
            continue;
        const auto it = m_checksUnderWay.find(key);
        if (it != m_checksUnderWay.end() && --it.value() <= 0)
            m_checksUnderWay.erase(it);
    }
    // Woken on a later turn, after the outcome of this check is recorded: it may have locked them out.
    for (const Waiter &waiter : m_waiters.take(byAddress)) {
        // The retry is a continuation of its request: it goes on only while the request may.
        if (waiter.context) {
            QTimer::singleShot(0, waiter.context.data(), [context = waiter.context, retry = waiter.retry] {
                if (FailureAnswerer::continuationAdmitted(context))
                    retry();
            });
        }
    }
}

void LoginThrottle::waitForCheckRelease(const QHostAddress &address, QObject *context, std::function<void()> retry)
{
    // The retry's check waits on the pool under the owner of the request that waits, not of the one that released.
    m_waiters[addressKey(address)].append(Waiter{context, PoolTurns::keepingOwner(std::move(retry))});
}

int LoginThrottle::accountDelayMsec(const QString &userName)
{
    const QString key = accountKey(userName);
    const auto it = key.isEmpty() ? m_records.cend() : m_records.constFind(key);
    if (it == m_records.cend() || m_settings.accountFailuresBeforeDelay <= 0)
        return 0;
    return hasRecentFailures(*it, m_settings.accountFailuresBeforeDelay, m_clock()) ? m_settings.accountDelayMsec
                                                                                     : 0;
}

qint64 LoginThrottle::recordFailure(const QString &userName, const QHostAddress &address, const QString &account)
{
    const qint64 now = m_clock();
    forgetStale(now);
    // A name longer than any account's was checked against none: it counts under its address alone, and no
    // success clears it.
    const bool countsForAnAccount = !isLongerThanAnyName(userName);
    const Failure failure{now, !countsForAnAccount ? QString() : account.isEmpty() ? userName : account};
    const qint64 byAddress =
        addFailure(m_records[addressKey(address)], failure, std::max(1, m_settings.maxAddressFailures),
                   m_settings.addressFailureWindowMsec, true, now);
    if (!countsForAnAccount)
        return byAddress;
    const qint64 byAccountAtAddress =
        addFailure(m_records[accountAtAddressKey(userName, address)], failure, std::max(1, m_settings.maxFailures),
                   m_settings.failureWindowMsec, true, now);
    addFailure(m_records[accountKey(userName)], failure, std::max(1, m_settings.accountFailuresBeforeDelay),
               m_settings.failureWindowMsec, false, now);
    return std::max(byAddress, byAccountAtAddress);
}

qint64 LoginThrottle::addFailure(Record &record, Failure failure, int limit, qint64 window, bool locks,
                                 qint64 now) const
{
    record.failures.removeIf([now, window](const Failure &earlier) { return now - earlier.time >= window; });
    // A quiet window after the last failure and lock-out ends the growth of the lock-outs too.
    if (record.failures.isEmpty() && now - record.lockedUntil >= window)
        record = Record();
    record.failures.append(std::move(failure));
    // Only the latest `limit` failures decide anything; older ones would only take memory.
    while (record.failures.size() > limit)
        record.failures.removeFirst();
    if (!locks || record.failures.size() < limit)
        return 0;
    // Each lock-out that follows another within the window lasts twice as long.
    const qint64 lockout = record.lockedUntil > 0 && record.lastLockoutMsec > 0
                               ? std::min(record.lastLockoutMsec * 2, m_settings.maxLockoutMsec)
                               : m_settings.firstLockoutMsec;
    record.lockedUntil = now + lockout;
    record.lastLockoutMsec = lockout;
    return lockout;
}

bool LoginThrottle::hasRecentFailures(const Record &record, int count, qint64 now) const
{
    const qsizetype size = record.failures.size();
    return size >= count && now - record.failures.at(size - count).time < m_settings.failureWindowMsec;
}

void LoginThrottle::recordSuccess(const QString &account, const QHostAddress &address)
{
    clearFailuresOf(accountAtAddressKey(account, address), account, m_settings.maxFailures, false);
    clearFailuresOf(accountKey(account), account, m_settings.accountFailuresBeforeDelay, false);
    // A whole address stays paused: the failures of other names that paused it are still there.
    clearFailuresOf(addressKey(address), account, m_settings.maxAddressFailures, true);
}

void LoginThrottle::clearFailuresOf(const QString &key, const QString &account, int limit, bool keepsLockout)
{
    const auto it = m_records.find(key);
    if (it == m_records.end())
        return;
    it->failures.removeIf([&account](const Failure &failure) { return failure.account == account; });
    if (it->failures.isEmpty() && (!keepsLockout || it->lockedUntil == 0)) {
        m_records.erase(it);
        return;
    }
    // Failures of another account that folds the same stay, and with them a lock-out they reach by themselves.
    if (!keepsLockout && it->failures.size() < std::max(1, limit))
        it->lockedUntil = 0;
}

void LoginThrottle::forgetStale(qint64 now)
{
    if (m_records.size() <= kSweepAbove || now - m_lastSweep < kSweepIntervalMsec)
        return;
    m_lastSweep = now;
    const qint64 window = std::max(m_settings.failureWindowMsec, m_settings.addressFailureWindowMsec);
    m_records.removeIf([now, window](const QHash<QString, Record>::iterator &it) {
        const Record &record = it.value();
        return now - record.lockedUntil >= window
               && (record.failures.isEmpty() || now - record.failures.constLast().time >= window);
    });
}
