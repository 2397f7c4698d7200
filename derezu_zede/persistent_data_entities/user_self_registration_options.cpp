#include "user_self_registration_options.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "to_string_builder.h"

#include <QDebug>

UserSelfRegistrationOptions::UserSelfRegistrationOptions(bool isUserSelfRegistrationEnabled,
                                                         bool isEmailVerificationRequired)
    : m_isNull(false)
    , m_isUserSelfRegistrationEnabled(isUserSelfRegistrationEnabled)
    , m_isEmailVerificationRequired(isEmailVerificationRequired)
{
}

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
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return UserSelfRegistrationOptions();
    }
    return UserSelfRegistrationOptions(isUserSelfRegistrationEnabled, isEmailVerificationRequired);
}

QString UserSelfRegistrationOptions::toString() const
{
    ToStringBuilder builder(QStringLiteral("UserSelfRegistrationOptions"));
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addBool(QStringLiteral("m_isUserSelfRegistrationEnabled"), m_isUserSelfRegistrationEnabled);
    builder.addBool(QStringLiteral("m_isEmailVerificationRequired"), m_isEmailVerificationRequired);
    return builder.toString();
}
