#include "authentication/user_authentication_result.h"

#include "json_response/json_response.h"

#include <QDebug>

namespace http_request_processor_impl {

UserAuthenticationResult UserAuthenticationResult::success(const User &user, const QByteArray &userSessionId)
{
    UserAuthenticationResult result;
    result.m_user = user;
    result.m_userSessionId = userSessionId;
    return result;
}

UserAuthenticationResult UserAuthenticationResult::failure(ErrorCode errorCode, const QString &errorText)
{
    UserAuthenticationResult result;
    result.m_errorCode = errorCode;
    result.m_errorText = errorText;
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
    }
    qCritical("Unhandled case");
    return 500;
}

void UserAuthenticationResult::sendError(HttpResponse *response) const
{
    JsonResponse(toHttpResponseStatusCode(m_errorCode), m_errorText).writeTo(response);
}

} // namespace http_request_processor_impl
