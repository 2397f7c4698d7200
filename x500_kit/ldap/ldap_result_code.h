/*
 * Maps the numeric result of a directory answer to a typed code and to a printable name. The
 * traits struct supplies the constants, the name table and the log text, and LdapResultCode passes
 * it to the ValueEnum template. A received integer enters through fromInt, which tests it against
 * the known codes before it becomes a value; toString goes the other way and joins name and
 * number. A new code needs changes in the enumerators and in the name table.
 */
#pragma once

// The result code of an LDAP answer, as the directory sends it.

#include "value_enum.h"

struct LdapResultCodeTraits {
    // One byte holds 0 to 255, enough for the highest code, 80. A wider int has to be tested
    // before it is narrowed: 305 is 256 + 49 and would turn into InvalidCredentials.
    enum Value : quint8 {
        // The numbers are those the directory sends, so they are fixed by the protocol and cannot
        // be renumbered or closed up.
        Success = 0,
        OperationsError = 1,
        ProtocolError = 2,
        TimeLimitExceeded = 3,
        SizeLimitExceeded = 4,
        // A nonzero code is not always an error: a compare that worked answers with this code or
        // the next, so testing for Success alone misjudges it.
        CompareFalse = 5,
        CompareTrue = 6,
        AuthMethodNotSupported = 7,
        StrongerAuthRequired = 8,
        // The numbering has gaps, here at 9 and later at 15, 22 to 31 and others, so a range test
        // up to Other cannot replace the lookup of known codes.
        Referral = 10,
        AdminLimitExceeded = 11,
        UnavailableCriticalExtension = 12,
        ConfidentialityRequired = 13,
        SaslBindInProgress = 14,
        NoSuchAttribute = 16,
        UndefinedAttributeType = 17,
        InappropriateMatching = 18,
        ConstraintViolation = 19,
        AttributeOrValueExists = 20,
        InvalidAttributeSyntax = 21,
        NoSuchObject = 32,
        AliasProblem = 33,
        InvalidDNSyntax = 34,
        AliasDereferencingProblem = 36,
        InappropriateAuthentication = 48,
        InvalidCredentials = 49,
        InsufficientAccessRights = 50,
        Busy = 51,
        Unavailable = 52,
        UnwillingToPerform = 53,
        LoopDetect = 54,
        NamingViolation = 64,
        ObjectClassViolation = 65,
        NotAllowedOnNonLeaf = 66,
        NotAllowedOnRDN = 67,
        EntryAlreadyExists = 68,
        ObjectClassModsProhibited = 69,
        AffectsMultipleDSAs = 71,
        Other = 80
    };
    // Each enumerator has one entry here, in the same ascending order and spelled like its
    // identifier. Keep the two lists in step when a code is added.
    static constexpr ValueEnumName names[] = {{Success, "Success"},
                                              {OperationsError, "OperationsError"},
                                              {ProtocolError, "ProtocolError"},
                                              {TimeLimitExceeded, "TimeLimitExceeded"},
                                              {SizeLimitExceeded, "SizeLimitExceeded"},
                                              {CompareFalse, "CompareFalse"},
                                              {CompareTrue, "CompareTrue"},
                                              {AuthMethodNotSupported, "AuthMethodNotSupported"},
                                              {StrongerAuthRequired, "StrongerAuthRequired"},
                                              {Referral, "Referral"},
                                              {AdminLimitExceeded, "AdminLimitExceeded"},
                                              {UnavailableCriticalExtension, "UnavailableCriticalExtension"},
                                              {ConfidentialityRequired, "ConfidentialityRequired"},
                                              {SaslBindInProgress, "SaslBindInProgress"},
                                              {NoSuchAttribute, "NoSuchAttribute"},
                                              {UndefinedAttributeType, "UndefinedAttributeType"},
                                              {InappropriateMatching, "InappropriateMatching"},
                                              {ConstraintViolation, "ConstraintViolation"},
                                              {AttributeOrValueExists, "AttributeOrValueExists"},
                                              {InvalidAttributeSyntax, "InvalidAttributeSyntax"},
                                              {NoSuchObject, "NoSuchObject"},
                                              {AliasProblem, "AliasProblem"},
                                              {InvalidDNSyntax, "InvalidDNSyntax"},
                                              {AliasDereferencingProblem, "AliasDereferencingProblem"},
                                              {InappropriateAuthentication, "InappropriateAuthentication"},
                                              {InvalidCredentials, "InvalidCredentials"},
                                              {InsufficientAccessRights, "InsufficientAccessRights"},
                                              {Busy, "Busy"},
                                              {Unavailable, "Unavailable"},
                                              {UnwillingToPerform, "UnwillingToPerform"},
                                              {LoopDetect, "LoopDetect"},
                                              {NamingViolation, "NamingViolation"},
                                              {ObjectClassViolation, "ObjectClassViolation"},
                                              {NotAllowedOnNonLeaf, "NotAllowedOnNonLeaf"},
                                              {NotAllowedOnRDN, "NotAllowedOnRDN"},
                                              {EntryAlreadyExists, "EntryAlreadyExists"},
                                              {ObjectClassModsProhibited, "ObjectClassModsProhibited"},
                                              {AffectsMultipleDSAs, "AffectsMultipleDSAs"},
                                              {Other, "Other"}};
    // Not a fallback in fromInt: an unlisted number such as 9 gives false there and is not turned
    // into Other.
    static constexpr Value catchAll = Other;
    // fromInt passes this to the log helper together with the refused number.
    static constexpr const char *fromIntText = "Unexpected value:";
};

// Callers of fromInt must test its return value: after false, target still holds its earlier code,
// so one preset to Success would still read as Success.
class LdapResultCode : public ValueEnum<LdapResultCode, LdapResultCodeTraits>
{
public:
    using ValueEnum::ValueEnum;

    // Stores the code with that number in target; any other number logs a critical line and leaves it unchanged.
    static bool fromInt(int value, LdapResultCode *target);
    // The name and the number, as "InvalidCredentials (49)".
    QString toString() const;
};
