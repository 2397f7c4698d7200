#pragma once

// The decoded answer of the push-token service: the token pair it handed out and the error it reported.

#include "push_token.h"

#include <QString>

namespace push_token_provider_impl {

class PushTokenServerError
{
public:
    PushTokenServerError() = default;
    PushTokenServerError(int code, const QString &details);

    // 0 to 5 and 100 stay as they are; any other value is logged as critical and becomes 100.
    static int fromInt(int value);

    int code() const { return m_code; }
    const QString &details() const { return m_details; }

private:
    int m_code = 0; // 0: no error
    QString m_details;
};

struct PushTokenServerReply
{
    PushTokens m_pushTokens;
    PushTokenServerError m_serverError;
};

class PushTokenJsonUtil
{
public:
    // Decodes the service's answer into *reply; false (reply unchanged) when the body is not JSON.
    static bool fromJson(const QByteArray &body, PushTokenServerReply *reply);
};

} // namespace push_token_provider_impl
