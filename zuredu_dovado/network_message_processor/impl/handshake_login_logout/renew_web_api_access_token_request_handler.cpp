#include "handshake_login_logout/renew_web_api_access_token_request_handler.h"

#include "engine.h"
#include "random_util.h"
#include "renew_web_api_access_token_response.h"
#include "server_property_engine.h"
#include "user_engine.h"
#include "web_api_access_tokens.h"
#include "zuredu_dovado.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>

using client_server_protocol::RenewWebApiAccessTokenResponse;
using client_server_protocol::Response;

namespace network_message_processor_impl {

RenewWebApiAccessTokenRequestHandler::RenewWebApiAccessTokenRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *RenewWebApiAccessTokenRequestHandler::handle()
{
    Engine *engine = m_server->engine();
    const User user = engine->userEngine()->userByUserId(m_request.targetUserId());
    if (user.isNull()) {
        qCritical().noquote() << QStringLiteral("User not found by userId=%1.").arg(m_request.targetUserId());
        return new RenewWebApiAccessTokenResponse(m_request.requestId(), QByteArray());
    }

    // A token lasts until the end its renewal asks for, the next renewal for its user or its user's next password,
    // whichever comes first. An end that has already come gets no token, and the user's token stays as it was. No
    // end at all (zero or less, as clients that never asked for one send) leaves the token to the other two, with
    // the record's value for no end.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 end = m_request.expireUtcInMillis() > 0 ? m_request.expireUtcInMillis() : qint64(-1);
    if (end > 0 && end <= now) {
        if (admitLogLine())
            qWarning().noquote()
                << QStringLiteral("No Web API access token for userId=%1: its end has already come").arg(user.userId());
        return new RenewWebApiAccessTokenResponse(m_request.requestId(), QByteArray());
    }
    WebApiAccessTokens tokens = engine->serverPropertyEngine()->webApiAccessTokens();
    // Tokens whose end has come go with the write.
    for (const WebApiAccessToken &stored :
         QList<WebApiAccessToken>(tokens.userIdToTokenMap().cbegin(), tokens.userIdToTokenMap().cend())) {
        if (stored.isExpiredAt(now))
            tokens.remove(stored.userId());
    }
    const QByteArray token = RandomUtil::randomBytes(kTokenSize);
    const QByteArray tokenHash = QCryptographicHash::hash(token, QCryptographicHash::Sha1);
    tokens.insert(WebApiAccessToken(user.userId(), end, tokenHash));
    engine->serverPropertyEngine()->setWebApiAccessTokens(tokens);
    // The renewer beside the token, in the same writes: an administrator's token for another user ends with his
    // right to renew it.
    engine->userEngine()->setWebApiAccessTokenMinter(user.userId(), tokenHash, userId());
    return new RenewWebApiAccessTokenResponse(m_request.requestId(), token);
}

} // namespace network_message_processor_impl
