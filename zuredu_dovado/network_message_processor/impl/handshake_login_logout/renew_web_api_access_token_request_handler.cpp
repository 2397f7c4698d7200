#include "handshake_login_logout/renew_web_api_access_token_request_handler.h"

#include "engine.h"
#include "random_util.h"
#include "renew_web_api_access_token_response.h"
#include "server_property_engine.h"
#include "user_engine.h"
#include "web_api_access_tokens.h"
#include "zuredu_dovado.h"

#include <QCryptographicHash>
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

    WebApiAccessTokens tokens = engine->serverPropertyEngine()->webApiAccessTokens();
    const QByteArray token = RandomUtil::randomBytes(kTokenSize);
    // The request's expiry is not kept: a token lasts until the next renewal for its user.
    tokens.insert(
        WebApiAccessToken(user.userId(), -1, QCryptographicHash::hash(token, QCryptographicHash::Sha1)));
    engine->serverPropertyEngine()->setWebApiAccessTokens(tokens);
    return new RenewWebApiAccessTokenResponse(m_request.requestId(), token);
}

} // namespace network_message_processor_impl
