/*
 * Builds the outcomes of authentication and turns a failed one into its JSON error answer. Both
 * direct factories start from a default result, whose code is NoError, so a failure must set its
 * own code. errorAnswer maps that code to an HTTP status, and sendError writes the answer out.
 */
#include "authentication/user_authentication_result.h"

#include <QDebug>

namespace http_request_processor_impl {

UserAuthenticationResult UserAuthenticationResult::success(const User &user, const RequesterCredential &credential)
{
    UserAuthenticationResult result;
    result.m_user = user;
    result.m_credential = credential;
    // Overrides the id the caller left in the credential: basicCredential, for one, fills in only
    // the password hash.
    result.m_credential.userId = user.userId();
    return result;
}

UserAuthenticationResult UserAuthenticationResult::failure(ErrorCode errorCode, const QString &errorText)
{
    UserAuthenticationResult result;
    result.m_errorCode = errorCode;
    result.m_errorText = errorText;
    return result;
}

UserAuthenticationResult UserAuthenticationResult::loginsPaused(qint64 remainingMsec, bool wholeAddress)
{
    const JsonResponse answer = JsonResponse::loginsPaused(remainingMsec, wholeAddress);
    UserAuthenticationResult result = failure(TooManyRequests, answer.errorText());
    // Kept beside the text so that errorAnswer can repeat the wait; other results leave it at 0.
    result.m_retryAfterSeconds = answer.retryAfterSeconds();
    return result;
}

int UserAuthenticationResult::toHttpResponseStatusCode(ErrorCode errorCode)
{
    switch (errorCode) {
    case NoError:
        return 200;
    case Unauthorized:
        return 401;
    case BadRequest:
        return 400;
    case Forbidden:
        return 403;
    case TooManyRequests:
        return 429;
    }
    qCritical("Unhandled case");
    return 500;
}

JsonResponse UserAuthenticationResult::errorAnswer() const
{
    JsonResponse answer(toHttpResponseStatusCode(m_errorCode), m_errorText);
    answer.setRetryAfterSeconds(m_retryAfterSeconds);
    return answer;
}

void UserAuthenticationResult::sendError(HttpResponse *response) const
{
    errorAnswer().writeTo(response);
}

} // namespace http_request_processor_impl
