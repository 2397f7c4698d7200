/*
 * Applies the settings a client sends for itself. Each handler looks up the requester's session
 * when it runs and, if there is one, passes the value on: four write to the session, while the
 * chosen presence status goes to the presence status manager. Only the encryption key is checked,
 * and can be refused; the other handlers answer with an empty error whether or not a session was
 * found. A new device token also reaches into other sessions, through
 * takeClientDeviceTokenFromOtherUserSessions().
 */
#include "presence_statuses/session_setting_request_handlers.h"

#include "presence_status_manager.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

SetPushNotificationEncryptionKeyRequestHandler::SetPushNotificationEncryptionKeyRequestHandler(
    const RequestType &request)
    : m_request(request)
{
}

Response *SetPushNotificationEncryptionKeyRequestHandler::handle()
{
    const qsizetype keySize = m_request.encryptionKey().size();
    // The size must match exactly: 31 and 33 bytes are both refused. The return below comes before
    // the setter, so a refused key leaves the session's present one in place.
    if (keySize != EncryptionKeySize) {
        // The key is a secret: its length is all the log may show.
        if (admitLogLine())
            qWarning().nospace() << "Push notification encryption key refused: " << keySize << " bytes instead of "
                                 << EncryptionKeySize << " (userId: " << m_userId << ")";
        return new SetPushNotificationEncryptionKeyResponse(
            m_request.requestId(),
            ResponseError(QStringLiteral("The push notification encryption key must be %1 bytes long, not %2.")
                              .arg(EncryptionKeySize)
                              .arg(keySize)));
    }

    if (UserSession *session = userSession())
        session->setPushNotificationEncryptionKey(m_request.encryptionKey());
    else
        qCritical("UserSession not found");
    return new SetPushNotificationEncryptionKeyResponse(m_request.requestId(), ResponseError());
}

SetUserPushNotificationOptionsRequestHandler::SetUserPushNotificationOptionsRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *SetUserPushNotificationOptionsRequestHandler::handle()
{
    if (UserSession *session = userSession())
        session->setUserPushNotificationOptions(m_request.userPushNotificationOptions());
    else
        qCritical("UserSession not found");
    return new SetUserPushNotificationOptionsResponse(m_request.requestId(), ResponseError());
}

SetIdleStateRequestHandler::SetIdleStateRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *SetIdleStateRequestHandler::handle()
{
    // A missing session is passed over without a log line here, unlike in the two handlers above.
    if (UserSession *session = userSession())
        session->setIdleState(m_request.isIdleState());
    return new SetIdleStateResponse(m_request.requestId(), ResponseError());
}

SetPresenceStatusRequestHandler::SetPresenceStatusRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *SetPresenceStatusRequestHandler::handle()
{
    // The status is stored under the user's id, not in the session, which serves here only to find
    // that id.
    if (const UserSession *session = userSession())
        m_server->presenceStatusManager()->setUserSelectedPresenceStatus(session->userId(), m_request.presenceStatus());
    return new SetPresenceStatusResponse(m_request.requestId(), ResponseError());
}

SetClientDeviceTokenRequestHandler::SetClientDeviceTokenRequestHandler(const RequestType &request)
    : m_request(request)
{
}

Response *SetClientDeviceTokenRequestHandler::handle()
{
    if (UserSession *session = userSession()) {
        // Must come before the takeover, which reads the token to look for from this session.
        session->setClientDeviceToken(m_request.clientDeviceToken());
        // Without this test, clearing a token would match all other sessions that have none, and
        // end those of the same user.
        if (!m_request.clientDeviceToken().isEmpty())
            takeClientDeviceTokenFromOtherUserSessions(session);
    }
    return new SetClientDeviceTokenResponse(m_request.requestId(), ResponseError());
}

void SetClientDeviceTokenRequestHandler::takeClientDeviceTokenFromOtherUserSessions(const UserSession *owner) const
{
    const QString &token = owner->clientDeviceToken();
    const QList<UserSession *> sessions = m_server->userSessionPool()->allUserSessions();
    // The owner is skipped, so the token compared against stays the same while others are cleared.
    // If user 7 takes a token held by another session of his and by one of user 9, the first ends
    // and the second only loses the token.
    for (UserSession *session : sessions) {
        if (session == owner || session->clientDeviceToken() != token)
            continue;
        if (session->userId() == owner->userId()) {
            qDebug().noquote().nospace() << "UserSession " << session->userSessionIdHash().toHex()
                                         << " ends: another session of its user took its device token";
            // Deletion waits for the event loop, so the pointers in the list stay valid while the
            // loop runs.
            session->deleteLater();
        } else {
            qInfo().noquote().nospace() << "UserSession " << session->userSessionIdHash().toHex() << " of userId "
                                        << session->userId() << " loses its device token to a session of userId "
                                        << owner->userId();
            session->setClientDeviceToken(QString());
        }
    }
}

} // namespace network_message_processor_impl
