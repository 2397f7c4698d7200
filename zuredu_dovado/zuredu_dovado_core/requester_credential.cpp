/*
 * Checks a credential against the current account, session, password hash and token, reading them
 * anew on each call. Empty fields are skipped, and the first test that fails decides.
 */
#include "requester_credential.h"

#include "engine.h"
#include "server_property_engine.h"
#include "user.h"
#include "user_engine.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "web_api_access_tokens.h"
#include "zuredu_dovado.h"

#include <QDateTime>

bool RequesterCredential::standsNow(ZureduDovado *server) const
{
    // Comes before the server check, so a caller without an account passes even with a null
    // server.
    if (userId < 0)
        return true;
    if (!server)
        return false;
    Engine *engine = server->engine();
    const User user = engine->userEngine()->userByUserId(userId);
    if (user.isNull() || user.status() != UserStatus::Active)
        return false;
    if (!userSessionId.isEmpty()) {
        const UserSession *session = server->userSessionPool()->findServingByUserSessionId(userSessionId);
        if (!session || session->userId() != userId)
            return false;
    }
    if (!passwordHash.isEmpty() && user.passwordHash() != passwordHash)
        return false;
    if (!accessTokenHash.isEmpty()) {
        const WebApiAccessTokens tokens = engine->serverPropertyEngine()->webApiAccessTokens();
        // Ownership is tested first, so the expiry is read only for a user to whom the hash still
        // leads.
        if (tokens.userIdByAccessToken(accessTokenHash) != userId
            || tokens.userIdToTokenMap().value(userId).isExpiredAt(QDateTime::currentMSecsSinceEpoch()))
            return false;
    }
    return true;
}
