/*
 * Decodes the push-token service's JSON answer into tokens and an error. The two parts are read
 * independently, and one that is absent, empty or not an object leaves its field of the reply
 * untouched. Only text that does not parse as JSON makes fromJson() return false.
 */
#include "push_token_server_reply.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace push_token_provider_impl {

PushTokenServerError::PushTokenServerError(int code, const QString &details)
    : m_code(code)
    , m_details(details)
{
}

int PushTokenServerError::fromInt(int value)
{
    if ((value >= 0 && value <= 5) || value == 100)
        return value;
    qCritical() << "Unhandled case:" << value;
    return 100;
}

namespace {

PushToken tokenFromJson(const QJsonObject &object)
{
    // A missing platform arrives here as an empty object and becomes a null token.
    if (object.isEmpty())
        return PushToken();
    // An absolute time in seconds since the epoch, not a lifetime; a missing or non-numeric value
    // reads as 0.
    const qint64 expiresAt = object.value(QLatin1String("expiration_time")).toInteger();
    return PushToken(object.value(QLatin1String("access_token")).toString(),
                     QDateTime::fromSecsSinceEpoch(expiresAt, Qt::UTC));
}

} // namespace

bool PushTokenJsonUtil::fromJson(const QByteArray &body, PushTokenServerReply *reply)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCritical() << "Invalid json" << parseError.errorString();
        return false;
    }
    const QJsonObject root = document.object();

    const QJsonObject tokens = root.value(QLatin1String("tokens")).toObject();
    if (!tokens.isEmpty()) {
        const PushToken fcm = tokenFromJson(tokens.value(QLatin1String("fcm")).toObject());
        const PushToken apns = tokenFromJson(tokens.value(QLatin1String("apns")).toObject());
        // One token is enough; the other is then passed on as null.
        if (!fcm.isNull() || !apns.isNull())
            reply->m_pushTokens = PushTokens(apns, fcm);
    }

    const QJsonObject serverError = root.value(QLatin1String("server_error")).toObject();
    if (!serverError.isEmpty()) {
        // A missing code reads as 0, which means no error; 42 would become 100.
        const int code = PushTokenServerError::fromInt(serverError.value(QLatin1String("code")).toInt());
        if (code != 0)
            reply->m_serverError = PushTokenServerError(code, serverError.value(QLatin1String("details")).toString());
    }
    return true;
}

} // namespace push_token_provider_impl
