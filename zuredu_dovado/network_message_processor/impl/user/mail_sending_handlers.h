#pragma once

// The two requests that send a mail: a verification code to a person registering, and an administrator's test
// mail. Each makes its own SMTP client from the stored SMTP settings (STARTTLS required unless the settings allow a
// plain connection, TLS from the start when they ask for it), answers once when the client reports or after
// kMailTimeLimitMsec, whichever comes first, and takes the client with it when it ends.

#include "request_handler.h"

#include "send_email_address_verification_code_error.h"
#include "send_email_address_verification_code_request.h"
#include "send_test_email_request.h"
#include "smtp_client_config.h"
#include "smtp_client_error.h"

class SmtpServerOptions;

namespace network_message_processor_impl {

inline constexpr int kMailTimeLimitMsec = 15000;

// The settings' mail server, mode and account; no backup file.
SmtpClientConfig smtpClientConfigOf(const SmtpServerOptions &options);

// Sends a verification code while self-registration with verification is on, to a mailbox address that no user
// holds, for a name that self-registration would take (valid, and held by no user in any letter case; any other is
// answered UsernameIsAlreadyInUse before a mail is made); mails are rationed (EmailAddressVerificationDataPool),
// and a mail over the ration is answered UnspecifiedError. The code is made before the mail goes and stays valid
// whatever becomes of the mail.
class SendEmailAddressVerificationCodeRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::SendEmailAddressVerificationCodeRequest;
    explicit SendEmailAddressVerificationCodeRequestHandler(const RequestType &request);
    void startAndDeleteLater() override;

protected:
    // Its answer tells the outcome in its own error value: a failure is UnspecifiedError with the failure's text.
    client_server_protocol::Response *failureResponse(
        const client_server_protocol::ResponseError &failure) const override;

private:
    void onMailFinished(const QString &mailTag, const SmtpClientError &error);
    void answer(const client_server_protocol::SendEmailAddressVerificationCodeError &error,
                const QString &errorString = QString());

    RequestType m_request;
    bool m_isAnswered = false;
};

// An empty error text means the mail server took the mail.
class SendTestEmailRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::SendTestEmailRequest;
    explicit SendTestEmailRequestHandler(const RequestType &request);
    void startAndDeleteLater() override;

protected:
    // Its answer tells the outcome in its error text: a failure gives the failure's text.
    client_server_protocol::Response *failureResponse(
        const client_server_protocol::ResponseError &failure) const override;

private:
    void answer(const QString &errorText);

    RequestType m_request;
    bool m_isAnswered = false;
};

} // namespace network_message_processor_impl

