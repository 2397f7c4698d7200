#pragma once

#include <QHostAddress>
#include <QString>

#include <functional>

class QObject;

namespace http_request_processor_impl {

// What Basic authentication needs of the login throttling the framed login uses: failed checks of Basic
// credentials count like failed logins (per peer address and per account from that address), while either is
// locked out Basic credentials are refused, after a delay, without a password check, and while the account has
// failed often from anywhere its checks wait accountDelayMsec first. A check is reserved from its start to its
// outcome, as the framed login's is; while the checks under way take the failures left, it waits for a release.
class BasicLoginThrottle
{
public:
    enum class Admission { Reserved, LockedOut, Full };

    virtual ~BasicLoginThrottle() = default;

    virtual Admission reserveCheck(const QString &userName, const QHostAddress &address) = 0;
    // Before the outcome is recorded.
    virtual void releaseCheck(const QString &userName, const QHostAddress &address) = 0;
    virtual void waitForCheckRelease(const QHostAddress &address, QObject *context, std::function<void()> retry) = 0;
    virtual qint64 lockoutRemainingMsec(const QString &userName, const QHostAddress &address) = 0;
    virtual bool addressLockedOut(const QHostAddress &address) = 0;
    virtual int accountDelayMsec(const QString &userName) = 0;
    virtual void recordFailure(const QString &userName, const QHostAddress &address) = 0;
    virtual void recordSuccess(const QString &userName, const QHostAddress &address) = 0;
    virtual int refusalDelayMsec() const = 0;
};

} // namespace http_request_processor_impl
