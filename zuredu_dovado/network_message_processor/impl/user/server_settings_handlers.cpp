/*
 * Answers administrators' requests to read or replace the server's settings, and sends test
 * pushes. Each handler finishes inside handle() and returns a response carrying the request's id.
 * The settings live in the engine's ServerPropertyEngine, which the handlers reach through
 * properties(). Reading blanks a secret on a copy before it is answered, so a client that sends
 * back what it read sends an empty secret; the matching setters therefore fetch the stored secret
 * before they overwrite the options.
 */
#include "user/server_settings_handlers.h"

#include "directory_server_options_response.h"
#include "engine.h"
#include "push_notification_sender.h"
#include "server_property_engine.h"
#include "server_push_notification_options_response.h"
#include "smtp_server_options_response.h"
#include "user_self_registration_options_response.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "web_client_options_response.h"
#include "zuredu_dovado.h"

#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// Builds a new value through the constructor, whose arguments go by position. Both the read and
// the store path run through here, so a field left out would be missing from the answers and lost
// on every save.
DirectoryServerOptions withAdminPassword(const DirectoryServerOptions &options, const QString &adminPassword)
{
    return DirectoryServerOptions(options.isDirectoryServerEnabled(), options.hostPort(), options.isSslEnabled(),
                                  options.adminDn(), adminPassword, options.baseDnForUserAuth(),
                                  options.attrNameForUserAuth(), options.isUserSyncEnabled(),
                                  options.userSyncIntervalInMillis(), options.fieldMapping());
}

// Serves reading, with an empty password, and storing, with the chosen one. As above, each field
// has to be carried over by hand and in the constructor's order.
SmtpServerOptions withPassword(const SmtpServerOptions &options, const QString &password)
{
    return SmtpServerOptions(options.smtpServerHost(), options.smtpServerPort(), options.userName(), password,
                             options.senderEmail(), options.senderDisplayName(), options.useSmtpsProtocol(),
                             options.isUnencryptedSmtpConnectionAllowed());
}

ServerPropertyEngine *properties(ZureduDovado *server)
{
    return server->engine()->serverPropertyEngine();
}

} // namespace

Response *DirectoryServerOptionsRequestHandler::handle()
{
    return new DirectoryServerOptionsResponse(
        m_request.requestId(), ResponseError(),
        withAdminPassword(properties(m_server)->directoryServerOptions(), QString()));
}

Response *SetDirectoryServerOptionsRequestHandler::handle()
{
    const DirectoryServerOptions &sent = m_request.directoryServerOptions();
    // The request's flag decides, not whether the sent password is empty. With the flag set, an
    // empty password replaces the stored one; with it clear, whatever password was sent is
    // ignored.
    const QString adminPassword =
        m_request.changeAdminPassword() ? sent.adminPassword() : properties(m_server)->directoryServerOptions().adminPassword();
    properties(m_server)->setDirectoryServerOptions(withAdminPassword(sent, adminPassword));
    return new SetDirectoryServerOptionsResponse(m_request.requestId(), ResponseError());
}

Response *ServerPushNotificationOptionsRequestHandler::handle()
{
    ServerPushNotificationOptions options = properties(m_server)->serverPushNotificationOptions();
    // Works on the local copy, so the key held by the property engine is untouched.
    ServerPushNotificationOptions::replaceCustomAndroidPrivateKey(QString(), &options);
    return new ServerPushNotificationOptionsResponse(m_request.requestId(), ResponseError(), options);
}

Response *SetServerPushNotificationOptionsRequestHandler::handle()
{
    ServerPushNotificationOptions options = m_request.serverPushNotificationOptions();
    // No flag accompanies the key, so empty can only mean "unchanged". The stored key has to be
    // read before the setter below replaces the options that hold it.
    if (options.customPushOptionsForAndroid().privateKey().isEmpty()) {
        ServerPushNotificationOptions::replaceCustomAndroidPrivateKey(
            properties(m_server)->serverPushNotificationOptions().customPushOptionsForAndroid().privateKey(), &options);
    }
    properties(m_server)->setServerPushNotificationOptions(options);
    return new SetServerPushNotificationOptionsResponse(m_request.requestId(), ResponseError());
}

Response *SmtpServerOptionsRequestHandler::handle()
{
    return new SmtpServerOptionsResponse(m_request.requestId(), ResponseError(),
                                         withPassword(properties(m_server)->smtpServerOptions(), QString()));
}

Response *SetSmtpServerOptionsRequestHandler::handle()
{
    const SmtpServerOptions &sent = m_request.smtpServerOptions();
    // Emptiness is the signal here too, unlike the directory password: this request can replace
    // the stored password but cannot blank it.
    const QString password =
        sent.password().isEmpty() ? properties(m_server)->smtpServerOptions().password() : sent.password();
    properties(m_server)->setSmtpServerOptions(withPassword(sent, password));
    return new SetSmtpServerOptionsResponse(m_request.requestId(), ResponseError());
}

Response *UserSelfRegistrationOptionsRequestHandler::handle()
{
    return new UserSelfRegistrationOptionsResponse(m_request.requestId(), ResponseError(),
                                                   properties(m_server)->userSelfRegistrationOptions());
}

Response *SetUserSelfRegistrationOptionsRequestHandler::handle()
{
    properties(m_server)->setUserSelfRegistrationOptions(m_request.userSelfRegistrationOptions());
    return new SetUserSelfRegistrationOptionsResponse(m_request.requestId(), ResponseError());
}

Response *WebClientOptionsRequestHandler::handle()
{
    return new WebClientOptionsResponse(m_request.requestId(), ResponseError(), properties(m_server)->webClientOptions());
}

Response *SetWebClientOptionsRequestHandler::handle()
{
    properties(m_server)->setWebClientOptions(m_request.webClientOptions());
    return new SetWebClientOptionsResponse(m_request.requestId(), ResponseError());
}

Response *TestPushNotificationRequestHandler::handle()
{
    const qint32 target = m_request.target();
    // The target arrives as a plain number. Without this test, an unknown value would fall into
    // the second branch of the choice below and be treated as SenderOnly.
    if (target != TestPushNotificationRequest::SenderOnly && target != TestPushNotificationRequest::AllUsers) {
        qWarning() << "Test push notification refused: unknown target" << target;
        return new TestPushNotificationResponse(m_request.requestId(),
                                                ResponseError(QStringLiteral("Unknown test push notification target")));
    }
    UserSessionPool *pool = m_server->userSessionPool();
    const QList<UserSession *> sessions =
        target == TestPushNotificationRequest::AllUsers ? pool->allUserSessions() : pool->allByUserId(m_userId);
    // A session that is ending is pushed nothing.
    for (const UserSession *session : sessions) {
        if (!session->isEnding())
            m_server->pushNotificationSender()->sendTestPushNotification(session->pushNotificationRecipient());
    }
    // Also reached when no session was found or all of them were ending, so success means only
    // that the target was accepted.
    return new TestPushNotificationResponse(m_request.requestId(), ResponseError());
}

} // namespace network_message_processor_impl
