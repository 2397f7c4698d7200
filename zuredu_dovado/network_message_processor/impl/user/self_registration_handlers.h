#pragma once

// Self-registration for people without an account, before any login: what it requires, whether a user name is
// free, whether a mailed verification code is right, and the registration itself. Codes are kept in the server's
// EmailAddressVerificationDataPool. While self-registration is off, user names are told apart for logged-in
// connections only, so that nobody can probe for account names from outside.

#include "request_handler.h"

#include "check_email_address_verification_code_request.h"
#include "is_user_name_available_request.h"
#include "user_properties.h"
#include "user_self_registration_error.h"
#include "user_self_registration_request.h"
#include "user_self_registration_requirements_request.h"

namespace network_message_processor_impl {

class UserSelfRegistrationRequirementsRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::UserSelfRegistrationRequirementsRequest;
    explicit UserSelfRegistrationRequirementsRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// Free means a valid name that no user holds in any letter case.
class IsUserNameAvailableRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::IsUserNameAvailableRequest;
    explicit IsUserNameAvailableRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

class CheckEmailAddressVerificationCodeRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::CheckEmailAddressVerificationCodeRequest;
    explicit CheckEmailAddressVerificationCodeRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// Creates an Active account without the administrator role, with the verified address when verification is
// required. The password is hashed on the password store's pool; the answer comes when the account is stored.
class UserSelfRegistrationRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::UserSelfRegistrationRequest;
    explicit UserSelfRegistrationRequestHandler(const RequestType &request);
    void startAndDeleteLater() override;

protected:
    // Its answer tells the outcome in its own error value: no account was stored.
    client_server_protocol::Response *failureResponse(
        const client_server_protocol::ResponseError &failure) const override;

private:
    // The first refusal of the request as things stand, or NoError.
    client_server_protocol::UserSelfRegistrationError check(UserProperties *properties) const;
    void create(const QString &storedPassword);
    void answer(const client_server_protocol::UserSelfRegistrationError &error);

    RequestType m_request;
};

} // namespace network_message_processor_impl
