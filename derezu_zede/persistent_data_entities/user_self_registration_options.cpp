/*
 * Supplies the default self-registration settings and turns a settings record into bytes and back.
 * The two flags have no labels in the bytes, so toByteArray() and fromByteArray() must handle them
 * in the same order.
 */
#include "user_self_registration_options.h"

#include "arg_list.h"
#include "arg_reader.h"

#include <QDebug>

const UserSelfRegistrationOptions &UserSelfRegistrationOptions::defaultOptions()
{
    static const UserSelfRegistrationOptions options(false, false);
    return options;
}

QByteArray UserSelfRegistrationOptions::toByteArray() const
{
    ArgList args;
    args.appendBool(m_isUserSelfRegistrationEnabled);
    args.appendBool(m_isEmailVerificationRequired);
    return args.toByteArray();
}

UserSelfRegistrationOptions UserSelfRegistrationOptions::fromByteArray(const QByteArray &bytes)
{
    ArgReader reader(bytes);
    const bool isUserSelfRegistrationEnabled = reader.readBool();
    const bool isEmailVerificationRequired = reader.readBool();
    // One check after both reads covers a failure in either, so a half-read pair is not returned.
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return UserSelfRegistrationOptions();
    }
    return UserSelfRegistrationOptions(isUserSelfRegistrationEnabled, isEmailVerificationRequired);
}

TESMAR_VALUE_TO_STRING_FROM_FIELDS(UserSelfRegistrationOptions)
