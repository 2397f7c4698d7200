/*
 * Checks the user name and password validators together with the strength estimate that supplies
 * the password's text and colour. A validator turns an input into a result holding validity, the
 * input as kept, a message and a colour; the length is judged first, then the characters. For an
 * accepted password in mode 1 the message is a strength line, whose rating comes from an entropy
 * figure in bits. The later tests check that figure and the rating class directly, without a
 * validator.
 */
#include "input_validators.h"
#include "password_strength.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Colour of a result without a strength rating, so accepted user names carry it as well as refused
// input.
const QString kRed = QStringLiteral("#ff0000");

// Message expected for a password accepted in mode 1, where the error text carries the rating
// instead of an error.
QString strengthLine(const char *display)
{
    return QStringLiteral("Strength: ") + QString::fromUtf8(display);
}

} // namespace

TEST(InputValidators, LengthRulesOfBothValidators)
{
    const UserNameInputValidator userName;
    const PasswordInputValidator password(1);
    // Going through the base class shows that both validators share the limits: 1 and 128 are
    // accepted, 0 and 129 are not.
    const AbstractInputValidator *validators[] = {&userName, &password};
    for (const AbstractInputValidator *validator : validators) {
        const InputValidationResult empty = validator->validate(QString());
        EXPECT_FALSE(empty.isValid());
        EXPECT_EQ(empty.errorText(), QStringLiteral("Must be at least 1 characters"));
        EXPECT_EQ(empty.color(), kRed);

        const InputValidationResult tooLong = validator->validate(QString(129, QLatin1Char('a')));
        EXPECT_FALSE(tooLong.isValid());
        EXPECT_EQ(tooLong.errorText(), QStringLiteral("Must be max 128 characters long"));

        EXPECT_TRUE(validator->validate(QStringLiteral("a")).isValid());
        EXPECT_TRUE(validator->validate(QString(128, QLatin1Char('a'))).isValid());
    }
    // The length rule is checked first: a long text with a blank and a long non-ASCII password both report length.
    EXPECT_EQ(userName.validate(QString(130, QLatin1Char(' '))).errorText(),
              QStringLiteral("Must be max 128 characters long"));
    EXPECT_EQ(password.validate(QString(200, QChar(0x00e9))).errorText(),
              QStringLiteral("Must be max 128 characters long"));
    // Lengths count UTF-16 code units: 64 characters outside the BMP are 128 units and pass the length rule.
    QString astral;
    // 65 surrogate pairs make 130 units, two over the limit, though a reader would count only 65
    // characters.
    for (int i = 0; i < 65; ++i)
        astral += QString::fromUcs4(U"\U0001F600", 1);
    // Mode 0 leaves the characters unjudged, so only the length rule can refuse this non-ASCII
    // text.
    EXPECT_EQ(PasswordInputValidator(0).validate(astral).errorText(), QStringLiteral("Must be max 128 characters long"));
    // chop() counts UTF-16 units, so 2 removes one whole character and leaves 128 units with no
    // split pair.
    astral.chop(2);
    EXPECT_TRUE(PasswordInputValidator(0).validate(astral).isValid());
}

TEST(InputValidators, UserNameCharacters)
{
    const UserNameInputValidator validator;
    // Upper case is no error: the result carries the lower-cased name, which callers should use in
    // place of what was typed. The tilde is the last printable ASCII character and is still
    // accepted.
    const InputValidationResult upper = validator.validate(QStringLiteral("John.DOE~!"));
    EXPECT_TRUE(upper.isValid());
    EXPECT_EQ(upper.input(), QStringLiteral("john.doe~!"));
    EXPECT_TRUE(upper.errorText().isEmpty());
    EXPECT_EQ(upper.color(), kRed);

    // The message names what it refused, each kind once.
    const InputValidationResult blanks = validator.validate(QStringLiteral("J o\thn\u00e9 \u0001"));
    EXPECT_FALSE(blanks.isValid());
    // Kinds are listed in the order they first occur. The second space adds nothing, a printable
    // character is quoted, and a control character is shown by its code.
    EXPECT_EQ(blanks.errorText(),
              QStringLiteral("Use ASCII printable characters only (not allowed: space, tab, \"\u00e9\", U+0001)"));
    // Even a refused name comes back lower-cased and stripped of the refused characters, so this
    // input must not be read as a sign of validity.
    EXPECT_EQ(blanks.input(), QStringLiteral("john"));
}

TEST(InputValidators, PasswordCharactersAndStrengthLine)
{
    const PasswordInputValidator validator(1);
    const InputValidationResult nonAscii = validator.validate(QStringLiteral("Pass\u00e9word1"));
    EXPECT_FALSE(nonAscii.isValid());
    EXPECT_EQ(nonAscii.errorText(), QStringLiteral("Use Latin letters, numbers, and special characters"));
    EXPECT_EQ(nonAscii.color(), kRed);
    // Unlike a user name, a password comes back unchanged, with its case and its refused
    // characters.
    EXPECT_EQ(nonAscii.input(), QStringLiteral("Pass\u00e9word1"));

    const InputValidationResult blank = validator.validate(QStringLiteral("two words"));
    EXPECT_FALSE(blank.isValid());

    const InputValidationResult weak = validator.validate(QStringLiteral("aaaaaaaa"));
    // The rating informs and does not refuse: eight equal letters pass with the lowest rating an
    // accepted password gets in this test.
    EXPECT_TRUE(weak.isValid());
    EXPECT_EQ(weak.errorText(), strengthLine("Very weak"));
    EXPECT_EQ(weak.color(), QStringLiteral("#ff8000"));

    // Ten characters from four classes give 10 * log2(94), about 65.5 bits, which rates Strong.
    const InputValidationResult strong = validator.validate(QStringLiteral("Ab1!Cd2@Ef"));
    EXPECT_TRUE(strong.isValid());
    EXPECT_EQ(strong.input(), QStringLiteral("Ab1!Cd2@Ef"));
    EXPECT_EQ(strong.errorText(), strengthLine("Strong"));
    EXPECT_EQ(strong.color(), QStringLiteral("#a8f000"));

    // Mode 0 applies the length rules only.
    const InputValidationResult plain = PasswordInputValidator(0).validate(QStringLiteral("p\u00e4ss"));
    // The non-ASCII letter that mode 1 refuses is accepted here, and neither a strength line nor a
    // rating colour is set.
    EXPECT_TRUE(plain.isValid());
    EXPECT_TRUE(plain.errorText().isEmpty());
    EXPECT_EQ(plain.color(), kRed);
}

TEST(InputValidators, RequirementsTexts)
{
    // The base class builds its text from the limits it was given; the two derived validators have
    // wording of their own.
    EXPECT_EQ(AbstractInputValidator(2, 9, nullptr).requirementsText(),
              QStringLiteral("Field must be between 2 and 9 characters long"));
    EXPECT_EQ(UserNameInputValidator().requirementsText(),
              QStringLiteral("The username must be unique, 1 to 128 characters long, and contain only printable "
                             "ASCII characters"));
    EXPECT_EQ(PasswordInputValidator(1).requirementsText(),
              QStringLiteral("Password must be between 1 and 128 characters long. It should contain a mix of upper "
                             "and lower case Latin letters, numbers, and special characters."));
}

// Bits are the counted characters times log2 of the pool, and the pool is the sum of the sizes of
// the classes in use. A run of equal neighbours counts once: "aabbccddeeffgghhiijj" has 20
// characters but counts 10, or 47.0 bits. Repeats further apart count in full, so
// "abababababababab" counts 16 and reaches 75.2 bits.
TEST(PasswordStrength, EntropyAndRating)
{
    struct Case {
        QString password;
        double bits;
        PasswordStrength::Value rating;
    };
    const double lower = std::log2(26.0);
    // The full pool is 26 lower case and 26 upper case letters, 10 digits and 32 special
    // characters.
    const double all = std::log2(94.0);
    const Case cases[] = {
        {QStringLiteral("aaaaaaaa"), lower, PasswordStrength::VeryWeak},
        {QStringLiteral("abcdefgh"), 8 * lower, PasswordStrength::Weak},
        {QStringLiteral("abababababababab"), 16 * lower, PasswordStrength::VeryStrong},
        {QStringLiteral("Ab1!Cd2@Ef"), 10 * all, PasswordStrength::Strong},
        {QStringLiteral("Ab1!Cd2@Ef3#Gh4$"), 16 * all, PasswordStrength::VeryStrong},
        {QStringLiteral("aabbccddeeffgghhiijj"), 10 * lower, PasswordStrength::Reasonable},
        {QStringLiteral("1234567890"), 10 * std::log2(10.0), PasswordStrength::Weak},
        {QString(), 0.0, PasswordStrength::VeryWeak},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        EXPECT_NEAR(PasswordStrength::entropyBits(c.password), c.bits, 1e-9);
        // The rows bracket the rating steps: 37.6 bits is Weak, 47.0 Reasonable, 65.5 Strong and
        // 75.2 VeryStrong.
        EXPECT_EQ(PasswordStrength::fromPassword(c.password), PasswordStrength(c.rating));
    }
    // Characters in no class: pool 0, minus infinity bits, still rated VeryWeak.
    EXPECT_TRUE(std::isinf(PasswordStrength::entropyBits(QStringLiteral("\u00e9\u00e8"))));
    EXPECT_EQ(PasswordStrength::fromPassword(QStringLiteral("\u00e9\u00e8")), PasswordStrength(PasswordStrength::VeryWeak));
    // Beyond what the validator passes, pool ^ n overflows a double; the estimate stays finite and rates top.
    QString huge;
    // 500 repeats make 2000 characters without equal neighbours, so they count in full. 94 ^ 2000
    // has almost 4000 decimal digits, while a double ends near 1.8e308, so the logarithm has to be
    // taken before multiplying.
    for (int i = 0; i < 500; ++i)
        huge += QStringLiteral("a1B!");
    EXPECT_NEAR(PasswordStrength::entropyBits(huge), 2000 * all, 1e-6);
    EXPECT_EQ(PasswordStrength::fromPassword(huge), PasswordStrength(PasswordStrength::VeryStrong));
}

TEST(PasswordStrength, ValueClass)
{
    // The three arrays run parallel and are indexed by the integer value, so their order is part
    // of the check. Name and display text are not interchangeable: "Reasonable" is displayed as
    // "Moderate".
    const char *names[] = {"Unacceptable", "VeryWeak", "Weak", "Reasonable", "Strong", "VeryStrong"};
    const char *displays[] = {"Unacceptably weak", "Very weak", "Weak", "Moderate", "Strong", "Very strong"};
    const char *colors[] = {"#ff0000", "#ff8000", "#ffb000", "#d8d800", "#a8f000", "#00e000"};
    for (int i = 0; i < 6; ++i) {
        const PasswordStrength s = PasswordStrength::fromInt(i);
        EXPECT_EQ(s.toInt(), i);
        EXPECT_EQ(s.name(), QString::fromLatin1(names[i]));
        EXPECT_EQ(s.displayText(), QString::fromUtf8(displays[i]));
        EXPECT_EQ(s.color(), QString::fromLatin1(colors[i]));
    }
    LogCapture log;
    // An integer outside 0 to 5 falls back to the lowest value and leaves one critical log line.
    EXPECT_EQ(PasswordStrength::fromInt(7), PasswordStrength(PasswordStrength::Unacceptable));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first().type, QtCriticalMsg);
    EXPECT_EQ(log.lines().first().text, QStringLiteral("Unexpected value: 7"));

    // A number outside the table, as stored data may carry it.
    struct StoredStrength : PasswordStrength {
        // The Unchecked constructor keeps the number as given, where fromInt() would have replaced
        // it with Unacceptable.
        explicit StoredStrength(int value) : PasswordStrength(Unchecked{}, value) {}
    };
    const StoredStrength stored(9);
    EXPECT_EQ(stored.name(), QStringLiteral("9"));
    // name() added exactly one line to the one left by fromInt(7); the check also guards the
    // last() calls below.
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_EQ(log.lines().last().type, QtCriticalMsg);
    EXPECT_EQ(log.lines().last().text, QStringLiteral("Unexpected m_value: \"9\""));
    EXPECT_EQ(stored.displayText(), QStringLiteral("9"));
    // Name and display text fall back to the number, but a colour has no such fallback and comes
    // back null.
    EXPECT_TRUE(stored.color().isNull());
}
