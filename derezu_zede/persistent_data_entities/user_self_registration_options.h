#pragma once

// Whether people may register their own accounts, and whether they must verify their e-mail address first;
// stored as a server property.

#include <QByteArray>
#include <QString>

class UserSelfRegistrationOptions
{
public:
    UserSelfRegistrationOptions() = default;
    UserSelfRegistrationOptions(bool isUserSelfRegistrationEnabled, bool isEmailVerificationRequired);

    // The settings in force while the database holds no such property.
    static const UserSelfRegistrationOptions &defaultOptions();

    bool isNull() const { return m_isNull; }
    bool isUserSelfRegistrationEnabled() const { return m_isUserSelfRegistrationEnabled; }
    bool isEmailVerificationRequired() const { return m_isEmailVerificationRequired; }

    // Always two elements, also for the null record.
    QByteArray toByteArray() const;
    // Bytes that cannot be read, empty bytes included, give the null record with one critical line.
    static UserSelfRegistrationOptions fromByteArray(const QByteArray &bytes);

    QString toString() const;

private:
    bool m_isNull = true;
    bool m_isUserSelfRegistrationEnabled = false;
    bool m_isEmailVerificationRequired = false;
};
