#pragma once

#include <QHostAddress>
#include <QString>

namespace http_request_processor_impl {

// What Basic authentication needs of the login throttling the framed login uses: failed checks of Basic
// credentials count like failed logins (per peer address and per account from that address), while either is
// locked out Basic credentials are refused, after a delay, without a password check, and while the account has
// failed often from anywhere its checks wait accountDelayMsec first.
class BasicLoginThrottle
{
public:
    virtual ~BasicLoginThrottle() = default;

    virtual qint64 lockoutRemainingMsec(const QString &userName, const QHostAddress &address) = 0;
    virtual int accountDelayMsec(const QString &userName) = 0;
    virtual void recordFailure(const QString &userName, const QHostAddress &address) = 0;
    virtual void recordSuccess(const QString &userName, const QHostAddress &address) = 0;
    virtual int refusalDelayMsec() const = 0;
};

} // namespace http_request_processor_impl
