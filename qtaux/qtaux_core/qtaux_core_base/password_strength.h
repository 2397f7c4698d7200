#pragma once

#include "value_enum.h"

#include <QString>

struct PasswordStrengthTraits {
    enum Value : qint32 {
        Unacceptable = 0,
        VeryWeak = 1,
        Weak = 2,
        Reasonable = 3,
        Strong = 4,
        VeryStrong = 5,
    };
    static constexpr ValueEnumName names[] = {
        {Unacceptable, "Unacceptable"}, {VeryWeak, "VeryWeak"}, {Weak, "Weak"},
        {Reasonable, "Reasonable"},     {Strong, "Strong"},     {VeryStrong, "VeryStrong"},
    };
    static constexpr Value catchAll = Unacceptable;
    static constexpr const char *fromIntText = "Unexpected value:";
};

// The rating of a password by an estimate of its entropy; information only, it never rejects a password.
class PasswordStrength : public ValueEnum<PasswordStrength, PasswordStrengthTraits>
{
public:
    using ValueEnum::ValueEnum;

    // entropy / 15 bits, kept within VeryWeak..VeryStrong.
    static PasswordStrength fromPassword(const QString &password);
    // log2(pool ^ n) of the password with its runs of equal neighbours collapsed, pool being the summed sizes of
    // the character classes (digits, lower case, upper case, ASCII punctuation) it draws on.
    static double entropyBits(const QString &password);

    // An HTML colour for showing the rating; a null string for a value outside the table.
    QString color() const;
    // The rating in the current language; name() for a value outside the table.
    QString displayText() const;
};
