#pragma once

// A user's profile: names, birth date, job, contact lists, personal global permissions and two account flags.
// Stored as the PROPERTIES blob of the user row and carried inside the user messages in the same byte form.

#include "global_permissions.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

class UserProperties
{
public:
    UserProperties() = default;

    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    const QString &firstName() const { return m_firstName; }
    void setFirstName(const QString &firstName) { m_firstName = firstName; }
    const QString &middleName() const { return m_middleName; }
    void setMiddleName(const QString &middleName) { m_middleName = middleName; }
    const QString &lastName() const { return m_lastName; }
    void setLastName(const QString &lastName) { m_lastName = lastName; }
    const QString &nickname() const { return m_nickname; }
    void setNickname(const QString &nickname) { m_nickname = nickname; }
    const QDate &dateOfBirth() const { return m_dateOfBirth; }
    void setDateOfBirth(const QDate &dateOfBirth) { m_dateOfBirth = dateOfBirth; }
    const QString &jobTitle() const { return m_jobTitle; }
    void setJobTitle(const QString &jobTitle) { m_jobTitle = jobTitle; }
    const QString &jobDepartment() const { return m_jobDepartment; }
    void setJobDepartment(const QString &jobDepartment) { m_jobDepartment = jobDepartment; }
    const QString &jobDescription() const { return m_jobDescription; }
    void setJobDescription(const QString &jobDescription) { m_jobDescription = jobDescription; }
    const QStringList &phoneNumbers() const { return m_phoneNumbers; }
    void setPhoneNumbers(const QStringList &phoneNumbers) { m_phoneNumbers = phoneNumbers; }
    const QStringList &emailAddresses() const { return m_emailAddresses; }
    void setEmailAddresses(const QStringList &emailAddresses) { m_emailAddresses = emailAddresses; }
    const QStringList &socialProfileUrls() const { return m_socialProfileUrls; }
    void setSocialProfileUrls(const QStringList &socialProfileUrls) { m_socialProfileUrls = socialProfileUrls; }
    const QStringList &postalAddresses() const { return m_postalAddresses; }
    void setPostalAddresses(const QStringList &postalAddresses) { m_postalAddresses = postalAddresses; }
    const GlobalPermissions &personalGlobalPermissions() const { return m_personalGlobalPermissions; }
    void setPersonalGlobalPermissions(const GlobalPermissions &permissions) { m_personalGlobalPermissions = permissions; }
    bool isUserForcedToChangeItsPassword() const { return m_isUserForcedToChangeItsPassword; }
    void setIsUserForcedToChangeItsPassword(bool forced) { m_isUserForcedToChangeItsPassword = forced; }
    bool isUserFromDirectoryServer() const { return m_isUserFromDirectoryServer; }
    void setIsUserFromDirectoryServer(bool fromDirectory) { m_isUserFromDirectoryServer = fromDirectory; }

    // The account's e-mail address: the first of the addresses, empty when there is none.
    const QString &emailAddress() const;
    // Makes address the one and only address.
    void setEmailAddress(const QString &address);

    QByteArray toByteArray() const;
    // Never fails: bytes that are no record give the defaults, a key of the wrong type its fallback.
    static UserProperties fromByteArray(const QByteArray &bytes);

    QString toString() const;

    friend bool operator==(const UserProperties &, const UserProperties &) = default;

private:
    QString m_title;
    QString m_firstName;
    QString m_middleName;
    QString m_lastName;
    QString m_nickname;
    QDate m_dateOfBirth;
    QString m_jobTitle;
    QString m_jobDepartment;
    QString m_jobDescription;
    QStringList m_phoneNumbers;
    QStringList m_emailAddresses;
    QStringList m_socialProfileUrls;
    QStringList m_postalAddresses;
    GlobalPermissions m_personalGlobalPermissions;
    bool m_isUserForcedToChangeItsPassword = false;
    bool m_isUserFromDirectoryServer = false;
};
