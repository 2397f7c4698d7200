#pragma once

#include "json_response/json_response.h"

#include "requester_credential.h"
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

    // credential: what the caller presented (the session of a cookie or a Bearer session id, the password hash
    // that Basic credentials matched, the hash of an access token), for the user's account.
    static UserAuthenticationResult success(const User &user, const RequesterCredential &credential);
    static UserAuthenticationResult failure(ErrorCode errorCode, const QString &errorText);
    // TooManyRequests, with the answer of a login refused by a lock-out that has remainingMsec to go.
    static UserAuthenticationResult loginsPaused(qint64 remainingMsec, bool wholeAddress);

    // 200, 401, 400, 403 or 429; any other code logs and gives 500.
    static int toHttpResponseStatusCode(ErrorCode errorCode);

    bool isSuccess() const { return m_errorCode == NoError; }
    const User &user() const { return m_user; }
    // The session whose id the caller presented; empty for Basic credentials and access tokens.
    const QByteArray &userSessionId() const { return m_credential.userSessionId; }
    // What the caller presented, asked again at every step of the request after a wait.
    const RequesterCredential &credential() const { return m_credential; }
    ErrorCode errorCode() const { return m_errorCode; }
    const QString &errorText() const { return m_errorText; }

    // The JSON error answer of the failure ("Retry-After" included for TooManyRequests).
    JsonResponse errorAnswer() const;
    void sendError(HttpResponse *response) const;

private:
    User m_user;
    RequesterCredential m_credential;
    ErrorCode m_errorCode = NoError;
    QString m_errorText;
    int m_retryAfterSeconds = 0;
};

} // namespace http_request_processor_impl
