#pragma once

// Whether people may register their own accounts, and whether they must verify their e-mail address first;
// stored as a server property.

#include "value_fields.h"

#include <QByteArray>
#include <QString>

class UserSelfRegistrationOptions
{
#define UserSelfRegistrationOptions_FIELDS(F)                                                                          \
    F(bool, isUserSelfRegistrationEnabled, {}, Value)                                                                  \
    F(bool, isEmailVerificationRequired, {}, Value)
    TESMAR_VALUE_FIELDS(UserSelfRegistrationOptions)

public:
    // The settings in force while the database holds no such property.
    static const UserSelfRegistrationOptions &defaultOptions();

    // Always two elements, also for the null record.
    QByteArray toByteArray() const;
    // Bytes that cannot be read, empty bytes included, give the null record with one critical line.
    static UserSelfRegistrationOptions fromByteArray(const QByteArray &bytes);
};
