/*
 * Answers two requests by sending a mail through an SMTP client built from the stored server
 * settings. Both handlers follow one path: start a time limit, read the settings, build the mail,
 * connect to the client's finished signal, then send. The verification handler first puts the
 * request through a chain of checks and creates the code that the mail carries. The timer, the
 * finished signal and a failed send all end in the handler's answer(), where m_isAnswered lets the
 * first outcome through and drops later ones.
 */
#include "user/mail_sending_handlers.h"

#include "user/email_address_verification_data_pool.h"
#include "user/user_handler_util.h"

#include "email_message.h"
#include "engine.h"
#include "input_validators.h"
#include "send_email_address_verification_code_response.h"
#include "send_test_email_response.h"
#include "server_property_engine.h"
#include "smtp_client.h"
#include "smtp_client_config.h"
#include "smtp_server_options.h"
#include "tcp_connection.h"
#include "user_engine.h"
#include "zuredu_dovado.h"

#include <QDebug>
#include <QTimer>

using namespace client_server_protocol;

namespace network_message_processor_impl {

// Shared by both handlers, so a verification mail goes out with the same server, account and
// encryption mode that the test mail tried. The SMTPS flag picks the protocol, while the
// permission for unencrypted connections is handed on separately and does not change that choice.
SmtpClientConfig smtpClientConfigOf(const SmtpServerOptions &options)
{
    return SmtpClientConfig(options.useSmtpsProtocol() ? SmtpClientConfig::SMTPS : SmtpClientConfig::SMTP,
                            options.smtpServerHost(), options.smtpServerPort(), options.userName(), options.password(),
                            options.isUnencryptedSmtpConnectionAllowed());
}

SendEmailAddressVerificationCodeRequestHandler::SendEmailAddressVerificationCodeRequestHandler(
    const RequestType &request)
    : m_request(request)
{
}

// The checks run in a fixed order and the first that fails decides the error the client sees. The
// ones that only read settings and users come first; the mail allowance and the new code, which
// change the pool's state, come last.
void SendEmailAddressVerificationCodeRequestHandler::startAndDeleteLater()
{
    // Started before the checks so that the limit covers the whole request. With this as context
    // object, Qt drops the call if the handler is destroyed earlier.
    QTimer::singleShot(kMailTimeLimitMsec, this, [this] { answer(SendEmailAddressVerificationCodeError::TimedOut); });

    Engine *engine = m_server->engine();
    const UserSelfRegistrationOptions options = engine->serverPropertyEngine()->userSelfRegistrationOptions();
    const QString &userName = m_request.userName();
    const QString &emailAddress = m_request.emailAddress();
    if (!options.isUserSelfRegistrationEnabled())
        return answer(SendEmailAddressVerificationCodeError::UserSelfRegistrationDisabled);
    // Without required verification, registration never looks at a code, so no mail is sent for
    // one.
    if (!options.isEmailVerificationRequired())
        return answer(SendEmailAddressVerificationCodeError::EmailAddressVerificationDisabled);
    // The name goes into the mail's To header: only one that self-registration would take is written there, never
    // a stranger's line breaks or prose. The client learns it as it would from the availability request.
    const InputValidationResult nameCheck = UserNameInputValidator().validate(userName);
    if (!nameCheck.isValid())
        return answer(SendEmailAddressVerificationCodeError::UsernameIsAlreadyInUse, nameCheck.errorText());
    // Letter case does not count: "Anna" is refused while a user "anna" exists. The error is the
    // same as for an invalid name, but without a text.
    if (isUserNameTakenIgnoringCase(engine, userName))
        return answer(SendEmailAddressVerificationCodeError::UsernameIsAlreadyInUse);
    if (!engine->userEngine()->userByEmailAddress(emailAddress).isNull())
        return answer(SendEmailAddressVerificationCodeError::EmailAddressIsAlreadyInUse);
    const SmtpServerOptions smtp = engine->serverPropertyEngine()->smtpServerOptions();
    if (smtp.isNull())
        return answer(SendEmailAddressVerificationCodeError::InvalidSmtpServerOptions);
    // Only a plain mailbox reaches the mail client: nothing a client sends may extend the mail's commands or headers.
    if (!EmailAddress::isValidMailbox(emailAddress))
        return answer(SendEmailAddressVerificationCodeError::EmailSendingError, QStringLiteral("Invalid e-mail address"));
    EmailAddressVerificationDataPool *pool = EmailAddressVerificationDataPool::instance(m_server);
    const TcpConnection *tcpConnection = connection();
    // Taken only after the checks above have passed, so a request they refuse uses up no
    // allowance. It is taken before sending, and nothing here gives it back if the mail then
    // fails. If the connection is already gone, the peer is passed as an empty string.
    if (!pool->takeMailAllowance(emailAddress, tcpConnection ? tcpConnection->peerAddress().toString() : QString())) {
        if (admitLogLine())
            qWarning() << "Verification mail refused: too many mails to the address or from the peer";
        return answer(SendEmailAddressVerificationCodeError::UnspecifiedError);
    }

    // The code is bound to this user name and address together; registration must later present
    // the same pair with it.
    const EmailAddressVerificationData data = pool->createVerificationData(userName, emailAddress);
    // The verification mail falls back to a fixed sender name when none is configured; the test
    // mail uses the configured name as it is.
    const QString senderName = smtp.senderDisplayName().isEmpty() ? QStringLiteral("Tesmar Server") : smtp.senderDisplayName();
    const EmailMessage mail(EmailAddress(smtp.senderEmail(), senderName), {EmailAddress(emailAddress, userName)},
                            QStringLiteral("Email Address Verification Code"),
                            QLatin1String("Your verification code is: ") + data.m_verificationCode, EmailMessage::PlainText);
    // The handler is passed as the client's parent, so the client lives no longer than the
    // handler.
    SmtpClient *client = SmtpClient::create(smtpClientConfigOf(smtp), QString(), this);
    // Connected before send(), so that an outcome reported while send() is still running is not
    // missed.
    connect(client, &SmtpClient::mailMessageSendingFinished, this,
            &SendEmailAddressVerificationCodeRequestHandler::onMailFinished);
    // A false result is answered at once instead of leaving the client to wait for the time limit.
    // Should the finished signal also arrive, answer() ignores the second outcome.
    if (!client->send(mail, QString()))
        answer(SendEmailAddressVerificationCodeError::EmailSendingError, QStringLiteral("SmtpClient::send failed"));
}

void SendEmailAddressVerificationCodeRequestHandler::onMailFinished(const QString &, const SmtpClientError &error)
{
    // On failure the client gets the numeric error value in the text: a value of 5 arrives as
    // "SmtpClient::ErrorCode: 5".
    if (error == SmtpClientError::NoError)
        answer(SendEmailAddressVerificationCodeError::NoError);
    else
        answer(SendEmailAddressVerificationCodeError::EmailSendingError,
               QLatin1String("SmtpClient::ErrorCode: ") + QString::number(error.toInt()));
}

Response *SendEmailAddressVerificationCodeRequestHandler::failureResponse(const ResponseError &failure) const
{
    return new SendEmailAddressVerificationCodeResponse(
        m_request.requestId(), SendEmailAddressVerificationCodeError::UnspecifiedError, failure.errorText());
}

void SendEmailAddressVerificationCodeRequestHandler::answer(const SendEmailAddressVerificationCodeError &error,
                                                            const QString &errorString)
{
    // Several outcomes can reach this point, for example a mail result after 14 seconds and the
    // timer at 15. The flag is set before finalize(), so the request is finalized from here once
    // only.
    if (m_isAnswered)
        return;
    m_isAnswered = true;
    finalize(new SendEmailAddressVerificationCodeResponse(m_request.requestId(), error, errorString));
}

SendTestEmailRequestHandler::SendTestEmailRequestHandler(const RequestType &request)
    : m_request(request)
{
}

void SendTestEmailRequestHandler::startAndDeleteLater()
{
    QTimer::singleShot(kMailTimeLimitMsec, this, [this] { answer(QStringLiteral("Timed out")); });
    const SmtpServerOptions smtp = m_server->engine()->serverPropertyEngine()->smtpServerOptions();
    const QString &recipient = m_request.recipientEmailAddress();
    // The recipient address also serves as the display name, since the request names no person.
    const EmailMessage mail(
        EmailAddress(smtp.senderEmail(), smtp.senderDisplayName()), {EmailAddress(recipient, recipient)},
        QStringLiteral("Test Email from Tesmar server"),
        QStringLiteral("If you receive this message, it means that SMTP for Tesmar server settings are correct."),
        EmailMessage::PlainText);
    SmtpClient *client = SmtpClient::create(smtpClientConfigOf(smtp), QString(), this);
    // The error's text is passed on unchanged, and the client reads an empty text as success. This
    // therefore relies on errorText() being empty when no error occurred.
    connect(client, &SmtpClient::mailMessageSendingFinished, this,
            [this](const QString &, const SmtpClientError &error) { answer(error.errorText()); });
    if (!client->send(mail, QString()))
        answer(QStringLiteral("SmtpClient::send failed"));
}

Response *SendTestEmailRequestHandler::failureResponse(const ResponseError &failure) const
{
    return new SendTestEmailResponse(m_request.requestId(), failure.errorText());
}

void SendTestEmailRequestHandler::answer(const QString &errorText)
{
    // The same guard as in the verification handler: the first of timer, finished signal and
    // failed send wins.
    if (m_isAnswered)
        return;
    m_isAnswered = true;
    finalize(new SendTestEmailResponse(m_request.requestId(), errorText));
}

} // namespace network_message_processor_impl

