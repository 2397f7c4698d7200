#pragma once

#include "user.h"

#include <QByteArray>
#include <QString>

class HttpResponse;

namespace http_request_processor_impl {

// Who the caller of a web API request is, or why that could not be decided.
class UserAuthenticationResult
{
public:
    enum ErrorCode : qint32 {
        NoError = 0,
        Unauthorized = 1,
        BadRequest = 2,
        // The credentials may not be used for this request (the session cookie on a request from another site).
        Forbidden = 3,
        // Refused without a check while failed logins keep the caller's address, or the account there, locked out.
        TooManyRequests = 4,
    };

    // userSessionId: the session whose id the caller presented; empty for Basic credentials and access tokens.
    static UserAuthenticationResult success(const User &user, const QByteArray &userSessionId);
    static UserAuthenticationResult failure(ErrorCode errorCode, const QString &errorText);
    // TooManyRequests, with the answer of a login refused by a lock-out that has remainingMsec to go.
    static UserAuthenticationResult loginsPaused(qint64 remainingMsec, bool wholeAddress);

    // 200, 401, 400, 403 or 429; any other code logs and gives 500.
    static int toHttpResponseStatusCode(ErrorCode errorCode);

    bool isSuccess() const { return m_errorCode == NoError; }
    const User &user() const { return m_user; }
    const QByteArray &userSessionId() const { return m_userSessionId; }
    ErrorCode errorCode() const { return m_errorCode; }
    const QString &errorText() const { return m_errorText; }

    // The JSON error answer of the failure ("Retry-After" included for TooManyRequests).
    void sendError(HttpResponse *response) const;

private:
    User m_user;
    QByteArray m_userSessionId;
    ErrorCode m_errorCode = NoError;
    QString m_errorText;
    int m_retryAfterSeconds = 0;
};

} // namespace http_request_processor_impl
