/*
 * Rates a password by an entropy estimate and presents the rating as a colour and a translated
 * text. fromPassword divides the bits from entropyBits into levels and clamps them to the range
 * from VeryWeak to VeryStrong. The numeric value of a rating is also the row index of the text
 * table, so the two must stay in step.
 */
#include "password_strength.h"

#include "localized_text.h"

#include <QMap>

#include <cmath>
#include <limits>

namespace {

// Sizes of the character classes: digits, lower-case letters, ASCII punctuation (every printable ASCII
// character other than letters, digits and the blank), upper-case letters.
constexpr int kDigitPool = 10;
constexpr int kLowerPool = 26;
// The ranges in isAsciiPunctuation hold 15 + 7 + 6 + 4 = 32 characters, and this size has to
// follow any change to them.
constexpr int kPunctuationPool = 32;
constexpr int kUpperPool = 26;

// A rating of 5 therefore needs 5 * 15 = 75 bits.
constexpr double kBitsPerLevel = 15.0;

bool isAsciiPunctuation(char16_t c)
{
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

using TextTable = QMap<int, QString>;

// Rows are ordered by rating from 0 to 5, and the keys inside a row are the LocalizedText language
// numbers. The index is not checked, so callers must pass a known rating. The tables are static
// because select returns a reference into them.
const TextTable &displayTexts(int value)
{
    static const TextTable tables[] = {
        {{0, QStringLiteral("Unzulässig schwach")},
         {1, QStringLiteral("Unacceptably weak")},
         {2, QStringLiteral("Inaceptablemente débil")},
         {3, QStringLiteral("Faible, inacceptable")},
         {4, QStringLiteral("Elfogadhatatlanul gyenge")},
         {5, QStringLiteral("Inacceptabil de slabă")},
         {6, QStringLiteral("Недопустимо слабый")},
         {7, QStringLiteral("Kabul edilemez derecede zayıf")},
         {8, QStringLiteral("Неприпустимо слабкий")},
         {9, QStringLiteral("弱到不可接受")}},
        {{0, QStringLiteral("Sehr schwach")},
         {1, QStringLiteral("Very weak")},
         {2, QStringLiteral("Muy débil")},
         {3, QStringLiteral("Très faible")},
         {4, QStringLiteral("Nagyon gyenge")},
         {5, QStringLiteral("Foarte slabă")},
         {6, QStringLiteral("Очень слабый")},
         {7, QStringLiteral("Çok zayıf")},
         {8, QStringLiteral("Дуже слабкий")},
         {9, QStringLiteral("非常弱")}},
        {{0, QStringLiteral("Schwach")},
         {1, QStringLiteral("Weak")},
         {2, QStringLiteral("Débil")},
         {3, QStringLiteral("Faible")},
         {4, QStringLiteral("Gyenge")},
         {5, QStringLiteral("Slabă")},
         {6, QStringLiteral("Слабый")},
         {7, QStringLiteral("Zayıf")},
         {8, QStringLiteral("Слабкий")},
         {9, QStringLiteral("弱")}},
        {{0, QStringLiteral("Mittel")},
         {1, QStringLiteral("Moderate")},
         {2, QStringLiteral("Moderada")},
         {3, QStringLiteral("Moyenne")},
         {4, QStringLiteral("Közepes")},
         {5, QStringLiteral("Moderată")},
         {6, QStringLiteral("Средний")},
         {7, QStringLiteral("Orta")},
         {8, QStringLiteral("Середній")},
         {9, QStringLiteral("中等")}},
        {{0, QStringLiteral("Stark")},
         {1, QStringLiteral("Strong")},
         {2, QStringLiteral("Fuerte")},
         {3, QStringLiteral("Forte")},
         {4, QStringLiteral("Erős")},
         {5, QStringLiteral("Puternică")},
         {6, QStringLiteral("Сильный")},
         {7, QStringLiteral("Güçlü")},
         {8, QStringLiteral("Сильний")},
         {9, QStringLiteral("强")}},
        {{0, QStringLiteral("Sehr stark")},
         {1, QStringLiteral("Very strong")},
         {2, QStringLiteral("Muy fuerte")},
         {3, QStringLiteral("Très forte")},
         {4, QStringLiteral("Nagyon erős")},
         {5, QStringLiteral("Foarte puternică")},
         {6, QStringLiteral("Очень сильный")},
         {7, QStringLiteral("Çok güçlü")},
         {8, QStringLiteral("Дуже сильний")},
         {9, QStringLiteral("非常强")}},
    };
    return tables[value];
}

} // namespace

double PasswordStrength::entropyBits(const QString &password)
{
    bool hasDigit = false;
    bool hasLower = false;
    bool hasUpper = false;
    bool hasPunctuation = false;
    qsizetype n = 0;
    // Zero is itself a possible character, so the loop also tests i > 0; without that a leading
    // U+0000 would be skipped.
    char16_t previous = 0;
    for (qsizetype i = 0; i < password.size(); ++i) {
        const char16_t c = password.at(i).unicode();
        // A run of equal neighbours counts as one character.
        if (i > 0 && c == previous)
            continue;
        previous = c;
        // Characters in no class, such as the blank or a letter outside ASCII, still add to the
        // length although they add nothing to the pool.
        ++n;
        if (c >= u'0' && c <= u'9')
            hasDigit = true;
        else if (c >= u'a' && c <= u'z')
            hasLower = true;
        else if (c >= u'A' && c <= u'Z')
            hasUpper = true;
        else if (isAsciiPunctuation(c))
            hasPunctuation = true;
    }
    const int pool = (hasDigit ? kDigitPool : 0) + (hasLower ? kLowerPool : 0) + (hasUpper ? kUpperPool : 0) +
                     (hasPunctuation ? kPunctuationPool : 0);
    // An empty password gives pow(0, 0) = 1 and so 0 bits. A password made only of characters in
    // no class gives 0, whose logarithm is minus infinity.
    const double power = std::pow(static_cast<double>(pool), static_cast<double>(n));
    // With all four classes the pool is 94, and the power overflows from n = 157 on.
    if (std::isinf(power)) {
        // pool ^ n leaves the double range for long texts; the same quantity taken apart stays finite.
        return static_cast<double>(n) * std::log2(static_cast<double>(pool));
    }
    return std::log(power) / std::log(2.0);
}

// Fractions of a level are dropped: eight different lower-case letters give about 37.6 bits, or
// 2.5 levels, and so rating 2. Anything under one level, the empty password included, is raised to
// VeryWeak.
PasswordStrength PasswordStrength::fromPassword(const QString &password)
{
    const double levels = entropyBits(password) / kBitsPerLevel;
    // Compare as doubles before converting: minus infinity (characters in no class) must not reach the cast.
    int level = VeryWeak;
    // The upper bound is tested first, so a very long password is capped here and its level count
    // never reaches the cast.
    if (levels >= double(VeryStrong))
        level = VeryStrong;
    else if (levels >= double(VeryWeak))
        level = static_cast<int>(levels);
    return fromInt(level);
}

QString PasswordStrength::color() const
{
    switch (value()) {
    case Unacceptable:
        return QStringLiteral("#ff0000");
    case VeryWeak:
        return QStringLiteral("#ff8000");
    case Weak:
        return QStringLiteral("#ffb000");
    case Reasonable:
        return QStringLiteral("#d8d800");
    case Strong:
        return QStringLiteral("#a8f000");
    case VeryStrong:
        return QStringLiteral("#00e000");
    }
    // A value that matches none of the cases gets a null string, that is, no colour.
    return QString();
}

QString PasswordStrength::displayText() const
{
    // This check keeps an unknown number from indexing past the end of the text table; such a
    // rating shows its name instead.
    if (!isKnown(toInt()))
        return name();
    return LocalizedText::select(displayTexts(toInt()));
}
