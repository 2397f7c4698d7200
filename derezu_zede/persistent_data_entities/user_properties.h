#pragma once

// A user's profile: names, birth date, job, contact lists, personal global permissions and two account flags.
// Stored as the PROPERTIES blob of the user row and carried inside the user messages in the same byte form.

#include "global_permissions.h"
#include "property_record_fields.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

class UserProperties
{
#define UserProperties_FIELDS(F)                                                                                       \
    F(QString, title, {}, Value, UserPropertyKey::Title, setTitle)                                                     \
    F(QString, firstName, {}, Value, UserPropertyKey::FirstName, setFirstName)                                         \
    F(QString, middleName, {}, Value, UserPropertyKey::MiddleName, setMiddleName)                                      \
    F(QString, lastName, {}, Value, UserPropertyKey::LastName, setLastName)                                            \
    F(QString, nickname, {}, Value, UserPropertyKey::Nickname, setNickname)                                            \
    /* Stored as its Julian day; the null date as -1. */                                                               \
    F(QDate, dateOfBirth, {}, Text, UserPropertyKey::DateOfBirth, setDateOfBirth, DateOfBirthWire)                     \
    F(QString, jobTitle, {}, Value, UserPropertyKey::JobTitle, setJobTitle)                                            \
    F(QString, jobDepartment, {}, Value, UserPropertyKey::JobDepartment, setJobDepartment)                             \
    F(QString, jobDescription, {}, Value, UserPropertyKey::JobDescription, setJobDescription)                          \
    F(QStringList, phoneNumbers, {}, Value, UserPropertyKey::PhoneNumbers, setPhoneNumbers)                            \
    F(QStringList, emailAddresses, {}, Value, UserPropertyKey::EmailAddresses, setEmailAddresses)                      \
    F(QStringList, socialProfileUrls, {}, Value, UserPropertyKey::SocialProfileUrls, setSocialProfileUrls)             \
    F(QStringList, postalAddresses, {}, Value, UserPropertyKey::PostalAddresses, setPostalAddresses)                   \
    F(GlobalPermissions, personalGlobalPermissions, {}, Text, UserPropertyKey::PersonalGlobalPermissions,              \
      setPersonalGlobalPermissions)                                                                                    \
    F(bool, isUserForcedToChangeItsPassword, {}, Value, UserPropertyKey::IsUserForcedToChangeItsPassword,              \
      setIsUserForcedToChangeItsPassword)                                                                              \
    F(bool, isUserFromDirectoryServer, {}, Value, UserPropertyKey::IsUserFromDirectoryServer,                          \
      setIsUserFromDirectoryServer)
    TESMAR_PROPERTY_RECORD_FIELDS(UserProperties)

public:
    // The account's e-mail address: the first of the addresses, empty when there is none.
    const QString &emailAddress() const;
    // Makes address the one and only address.
    void setEmailAddress(const QString &address);
};
