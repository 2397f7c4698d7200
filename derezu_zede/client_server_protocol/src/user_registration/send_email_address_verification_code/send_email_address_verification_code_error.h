#pragma once

// Why the server did not mail a verification code, or NoError when it did. The server checks the switches and
// the names in the order of the values 1 to 5 before it mails anything; after mailing the answer is NoError,
// EmailSendingError or TimedOut.

#include "value_enum.h"

namespace client_server_protocol {

struct SendEmailAddressVerificationCodeErrorTraits {
    enum Value : qint8 {
        NoError = 0,
        UserSelfRegistrationDisabled = 1,
        EmailAddressVerificationDisabled = 2,
        UsernameIsAlreadyInUse = 3,
        EmailAddressIsAlreadyInUse = 4,
        InvalidSmtpServerOptions = 5,
        EmailSendingError = 6,
        TimedOut = 7,
        // Never sent by the server.
        UnspecifiedError = 8
    };
    static constexpr ValueEnumName names[] = {{NoError, "NoError"},
                                              {UserSelfRegistrationDisabled, "UserSelfRegistrationDisabled"},
                                              {EmailAddressVerificationDisabled, "EmailAddressVerificationDisabled"},
                                              {UsernameIsAlreadyInUse, "UsernameIsAlreadyInUse"},
                                              {EmailAddressIsAlreadyInUse, "EmailAddressIsAlreadyInUse"},
                                              {InvalidSmtpServerOptions, "InvalidSmtpServerOptions"},
                                              {EmailSendingError, "EmailSendingError"},
                                              {TimedOut, "TimedOut"},
                                              {UnspecifiedError, "UnspecifiedError"}};
    static constexpr Value catchAll = UnspecifiedError;
    static constexpr const char *fromIntText = "Unhandled case:";
};

class SendEmailAddressVerificationCodeError
    : public ValueEnum<SendEmailAddressVerificationCodeError, SendEmailAddressVerificationCodeErrorTraits>
{
public:
    using ValueEnum::ValueEnum;
};

} // namespace client_server_protocol
