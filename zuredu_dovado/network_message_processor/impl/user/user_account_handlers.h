#pragma once

// Administration of user accounts: creating, renaming, passwords, forced resets, profile fields, status,
// administrator role and the search by name. Who may act on whom is decided before a handler runs; the handlers
// check the request itself and change the account through the user engine, whose events tell the other clients.
//
// A password is stored only in the password store's salted form, which takes tens of milliseconds to make or check:
// the handlers that make or check one do it on the store's pool and answer when it is done, reading the account
// again then, since it may have changed meanwhile.

#include "request_handler.h"

#include "create_user_request.h"
#include "force_user_to_change_its_password_request.h"
#include "search_user_request.h"
#include "set_user_admin_role_request.h"
#include "set_user_name_request.h"
#include "set_user_password_request.h"
#include "set_user_profile_fields_request.h"
#include "set_user_status_request.h"

#include <QHostAddress>
#include <QPointer>

class LoginThrottle;
class User;

namespace network_message_processor_impl {

// A new Active account without the administrator role, under a name that no user holds in any letter case. The
// answer carries the stored account without its password hash.
class CreateUserRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::CreateUserRequest;
    explicit CreateUserRequestHandler(const RequestType &request);
    void startAndDeleteLater() override;

private:
    void create(const QString &storedPassword);
    void answer(const QString &errorText, const User &createdUser);

    RequestType m_request;
};

class SetUserNameRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SetUserNameRequest;
    explicit SetUserNameRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;
    // The failure repeats the request's user id, as every answer does.
    client_server_protocol::Response *failureResponse(
        const client_server_protocol::ResponseError &failure) const override;

private:
    RequestType m_request;
};

// Changing one's own password needs the current one, an administrator's own included; an active administrator
// sets another user's password without it. A new password clears the demand to change it.
class SetUserPasswordRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SetUserPasswordRequest;
    explicit SetUserPasswordRequestHandler(const RequestType &request);
    ~SetUserPasswordRequestHandler() override;
    void startAndDeleteLater() override;

protected:
    // The failure repeats the request's user id, as every answer does.
    client_server_protocol::Response *failureResponse(
        const client_server_protocol::ResponseError &failure) const override;

private:
    // The current password is a password guessed as a login's is: its check waits for, and counts in, the login
    // throttle of the account from the requester's address.
    void admitCurrentPasswordCheck();
    void checkCurrentPassword();
    void releaseCheck();
    void setNewPassword(const QString &checkedStoredForm);
    void store(const QString &checkedStoredForm, const QString &newStoredForm);
    void answer(const QString &errorText = QString());
    void answer(const client_server_protocol::ResponseError &error);

    RequestType m_request;
    // The account whose current password is checked, by its stored name, and where the requester is.
    QString m_account;
    QHostAddress m_requesterAddress;
    QPointer<LoginThrottle> m_reservedIn;
};

// Gives the account a random temporary password, answered once to the administrator, and demands a new one at
// the next login. Accounts of the directory server keep their password there and are refused.
class ForceUserToChangeItsPasswordRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::ForceUserToChangeItsPasswordRequest;
    explicit ForceUserToChangeItsPasswordRequestHandler(const RequestType &request);
    void startAndDeleteLater() override;

protected:
    // The failure repeats the request's user id with an empty password, as every refusal does.
    client_server_protocol::Response *failureResponse(
        const client_server_protocol::ResponseError &failure) const override;

private:
    void answer(const QString &errorText, const QString &temporaryPassword = QString());

    RequestType m_request;
};

// The profile fields replace the stored ones; only the first e-mail address is kept. Permissions and the
// password and directory flags are not the profile's.
class SetUserProfileFieldsRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SetUserProfileFieldsRequest;
    explicit SetUserProfileFieldsRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// The transition and the requester were judged before; DeletionInProgress deletes the user a second later.
class SetUserStatusRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SetUserStatusRequest;
    explicit SetUserStatusRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

class SetUserAdminRoleRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SetUserAdminRoleRequest;
    explicit SetUserAdminRoleRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// At most ten users whose name or display name holds the phrase, without password hashes, and without other
// users' personal details unless the requester may see them.
class SearchUserRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SearchUserRequest;
    explicit SearchUserRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
