/*
 * Gives login outcomes their numbers, printed names and fallback, which ValueEnum turns into the
 * status type that LoginResponse holds.
 */
#pragma once

// The outcome of a login, as LoginResponse carries it.

#include "value_enum.h"

struct LoginResponseStatusTraits {
    // These numbers travel between client and server, so an existing one must keep its meaning. 7
    // is not assigned.
    enum Value : qint8 {
        Success = 0,
        NoSuchUserError = 1,
        InvalidPasswordError = 2,
        UnknownError = 3,
        AccountIsNotActiveError = 4,
        DirectoryServerInvalidCredentialsError = 5,
        DirectoryServerUnavailableError = 6,
        DirectoryServerMisconfigurationError = 8,
        DirectoryServerDuplicateUsersError = 9,
        DirectoryServerUserSearchError = 10,
        DirectoryServerUnsupportedUserNameError = 11
    };
    // Pairs each value above with its text; a new value needs an entry here too.
    static constexpr ValueEnumName names[] = {
        {Success, "Success"},
        {NoSuchUserError, "NoSuchUserError"},
        {InvalidPasswordError, "InvalidPasswordError"},
        {UnknownError, "UnknownError"},
        {AccountIsNotActiveError, "AccountIsNotActiveError"},
        {DirectoryServerInvalidCredentialsError, "DirectoryServerInvalidCredentialsError"},
        {DirectoryServerUnavailableError, "DirectoryServerUnavailableError"},
        {DirectoryServerMisconfigurationError, "DirectoryServerMisconfigurationError"},
        {DirectoryServerDuplicateUsersError, "DirectoryServerDuplicateUsersError"},
        {DirectoryServerUserSearchError, "DirectoryServerUserSearchError"},
        {DirectoryServerUnsupportedUserNameError, "DirectoryServerUnsupportedUserNameError"}};
    // Stands in for a number that is not known: a received 7 becomes UnknownError, 3.
    static constexpr Value catchAll = UnknownError;
    static constexpr const char *fromIntText = "Unexpected value:";
};

// The inherited constructors let a plain enumerator become a status, as when LoginResponse assigns
// InvalidPasswordError.
class LoginResponseStatus : public ValueEnum<LoginResponseStatus, LoginResponseStatusTraits>
{
public:
    using ValueEnum::ValueEnum;
};
