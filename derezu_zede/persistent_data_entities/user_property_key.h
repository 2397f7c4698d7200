/*
 * Numbers the profile fields and pairs each number with its name. UserPropertyKeyTraits holds
 * these tables together with the fallback value and an error text, and UserPropertyKey hands them
 * to the ValueEnum template as its second argument. The same name table is what allValues() walks
 * to list the keys.
 */
#pragma once

// The fields of a user profile: the keys of the stored user properties record and of the directory field mapping.

#include "value_enum.h"

#include <QList>

#include <iterator>

// The numbers are written out because they are the keys of stored records: a new field takes an
// unused number, and an existing one keeps its own even when the order of the lines changes.
struct UserPropertyKeyTraits {
    enum Value : qint16 {
        Undefined = 0,
        Title = 1,
        FirstName = 2,
        MiddleName = 3,
        LastName = 4,
        Nickname = 5,
        DateOfBirth = 6,
        JobTitle = 7,
        JobDepartment = 8,
        JobDescription = 9,
        PhoneNumbers = 10,
        EmailAddresses = 11,
        SocialProfileUrls = 12,
        PostalAddresses = 13,
        PersonalGlobalPermissions = 14,
        IsUserForcedToChangeItsPassword = 15,
        IsUserFromDirectoryServer = 16,
        UserAvatar = 17
    };
    // A value without an entry here is absent from allValues(), and the order of the entries is
    // the order of that list, so a new key goes at its ascending place.
    static constexpr ValueEnumName names[] = {{Undefined, "Undefined"},
                                              {Title, "Title"},
                                              {FirstName, "FirstName"},
                                              {MiddleName, "MiddleName"},
                                              {LastName, "LastName"},
                                              {Nickname, "Nickname"},
                                              {DateOfBirth, "DateOfBirth"},
                                              {JobTitle, "JobTitle"},
                                              {JobDepartment, "JobDepartment"},
                                              {JobDescription, "JobDescription"},
                                              {PhoneNumbers, "PhoneNumbers"},
                                              {EmailAddresses, "EmailAddresses"},
                                              {SocialProfileUrls, "SocialProfileUrls"},
                                              {PostalAddresses, "PostalAddresses"},
                                              {PersonalGlobalPermissions, "PersonalGlobalPermissions"},
                                              {IsUserForcedToChangeItsPassword, "IsUserForcedToChangeItsPassword"},
                                              {IsUserFromDirectoryServer, "IsUserFromDirectoryServer"},
                                              {UserAvatar, "UserAvatar"}};
    static constexpr Value catchAll = Undefined;
    static constexpr const char *fromIntText = "Unexpected intValue:";
};

// The class names itself as the first template argument, so the base can work in terms of the
// derived type.
class UserPropertyKey : public ValueEnum<UserPropertyKey, UserPropertyKeyTraits> {
public:
    using ValueEnum::ValueEnum;
    // The eighteen keys in ascending order, Undefined first.
    static const QList<UserPropertyKey> &allValues();
};
