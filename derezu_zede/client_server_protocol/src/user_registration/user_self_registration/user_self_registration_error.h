#pragma once

// Why the server did not create the self-registered account, or NoError when it did. The server checks in the
// order of the values: switched off, user name, password, verification.

#include "value_enum.h"

namespace client_server_protocol {

struct UserSelfRegistrationErrorTraits {
    enum Value : qint8 {
        NoError = 0,
        UserSelfRegistrationDisabled = 1,
        // Also a name that is already taken.
        InvalidUserName = 2,
        InvalidPassword = 3,
        EmailAddressVerificationFailed = 4,
        CannotCreateUserInDatabase = 5,
        // Never sent by the server.
        UnspecifiedError = 6
    };
    static constexpr ValueEnumName names[] = {{NoError, "NoError"},
                                              {UserSelfRegistrationDisabled, "UserSelfRegistrationDisabled"},
                                              {InvalidUserName, "InvalidUserName"},
                                              {InvalidPassword, "InvalidPassword"},
                                              {EmailAddressVerificationFailed, "EmailAddressVerificationFailed"},
                                              {CannotCreateUserInDatabase, "CannotCreateUserInDatabase"},
                                              {UnspecifiedError, "UnspecifiedError"}};
    static constexpr Value catchAll = UnspecifiedError;
    static constexpr const char *fromIntText = "Unhandled case:";
};

class UserSelfRegistrationError : public ValueEnum<UserSelfRegistrationError, UserSelfRegistrationErrorTraits>
{
public:
    using ValueEnum::ValueEnum;
};

} // namespace client_server_protocol
