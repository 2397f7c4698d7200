/*
 * Checks user input and returns a verdict together with the text, message and colour to show. The
 * base validator tests the length; the user name and password validators call it first and look at
 * characters only when it passes, so a length error hides any character error. Messages come from
 * per-language tables that share the keys 0 to 9 and are picked through LocalizedText at each
 * call. A valid result can differ from what was typed, since user names are lowered, and can carry
 * a message, since passwords report their strength.
 */
#include "input_validators.h"

#include "localized_text.h"
#include "password_strength.h"

#include <QMap>
#include <QStringList>

namespace {

using TextTable = QMap<int, QString>;

// Valid results carry this colour too unless a strength colour replaces it, so the colour alone
// does not mark an error.
const QString kErrorColor = QStringLiteral("#ff0000");

bool isPrintableAscii(char16_t c)
{
    // The range starts after the space (32) and ends before DEL (127), so blanks and control
    // characters are refused along with everything beyond ASCII.
    return c >= 33 && c <= 126;
}

// The choice is made anew at each call, so callers should not keep the returned reference in place
// of asking again. The reference points into a table that lives as long as the program.
const QString &text(const TextTable &table)
{
    return LocalizedText::select(table);
}

const TextTable &minLengthText()
{
    // Built on the first call and kept, as in the other table functions; the language initializes
    // such a local static once even when threads race. A new language needs its key in every table
    // here, or the messages would cover it unevenly.
    static const TextTable table = {
        {0, QStringLiteral("Muss mindestens %1 Zeichen enthalten")},
        {1, QStringLiteral("Must be at least %1 characters")},
        {2, QStringLiteral("Debe tener al menos %1 caracteres")},
        {3, QStringLiteral("Doit contenir au moins %1 caractères")},
        {4, QStringLiteral("Legalább %1 karakterből kell állnia")},
        {5, QStringLiteral("Trebuie să aibă cel puțin %1 caractere")},
        {6, QStringLiteral("Должно быть не менее %1 символов")},
        {7, QStringLiteral("En az %1 karakter olmalıdır")},
        {8, QStringLiteral("Має бути не менше %1 символів")},
        {9, QStringLiteral("必须至少包含%1个字符")},
    };
    return table;
}

// Takes one number, the maximum, in place of %1. A translation may move the marker within its
// sentence, but it has to keep it, since the number has no other way into the text.
const TextTable &maxLengthText()
{
    static const TextTable table = {
        {0, QStringLiteral("Darf höchstens %1 Zeichen lang sein")},
        {1, QStringLiteral("Must be max %1 characters long")},
        {2, QStringLiteral("Debe tener como máximo %1 caracteres")},
        {3, QStringLiteral("Ne doit pas dépasser %1 caractères")},
        {4, QStringLiteral("Legfeljebb %1 karakter hosszú lehet")},
        {5, QStringLiteral("Trebuie să aibă cel mult %1 caractere")},
        {6, QStringLiteral("Должно быть не более %1 символов")},
        {7, QStringLiteral("En fazla %1 karakter uzunluğunda olmalıdır")},
        {8, QStringLiteral("Має бути не більше %1 символів")},
        {9, QStringLiteral("最多只能包含%1个字符")},
    };
    return table;
}

// Takes two numbers, the minimum as %1 and the maximum as %2. Every translation needs both
// markers, because the two values are passed in one arg call.
const TextTable &lengthRequirementsText()
{
    static const TextTable table = {
        {0, QStringLiteral("Das Feld muss zwischen %1 und %2 Zeichen lang sein")},
        {1, QStringLiteral("Field must be between %1 and %2 characters long")},
        {2, QStringLiteral("El campo debe tener entre %1 y %2 caracteres")},
        {3, QStringLiteral("Le champ doit contenir entre %1 et %2 caractères")},
        {4, QStringLiteral("A mezőnek %1 és %2 karakter közötti hosszúságúnak kell lennie")},
        {5, QStringLiteral("Câmpul trebuie să aibă între %1 și %2 caractere")},
        {6, QStringLiteral("Поле должно содержать от %1 до %2 символов")},
        {7, QStringLiteral("Alan %1 ile %2 karakter arasında olmalıdır")},
        {8, QStringLiteral("Поле має містити від %1 до %2 символів")},
        {9, QStringLiteral("字段长度必须在%1到%2个字符之间")},
    };
    return table;
}

// Has no markers: validate appends the refused characters after this sentence, so a translation
// should read well with a bracketed list behind it.
const TextTable &userNameCharactersText()
{
    static const TextTable table = {
        {0, QStringLiteral("Nur druckbare ASCII-Zeichen verwenden")},
        {1, QStringLiteral("Use ASCII printable characters only")},
        {2, QStringLiteral("Utilice solo caracteres ASCII imprimibles")},
        {3, QStringLiteral("Utilisez uniquement des caractères ASCII imprimables")},
        {4, QStringLiteral("Csak nyomtatható ASCII-karaktereket használjon")},
        {5, QStringLiteral("Folosiți doar caractere ASCII imprimabile")},
        {6, QStringLiteral("Используйте только печатные символы ASCII")},
        {7, QStringLiteral("Yalnızca yazdırılabilir ASCII karakterleri kullanın")},
        {8, QStringLiteral("Використовуйте лише друковані символи ASCII")},
        {9, QStringLiteral("仅可使用可打印的ASCII字符")},
    };
    return table;
}

// Describes the whole rule for a name. Uniqueness is part of the text but is not tested by
// validate, which looks at nothing but the string.
const TextTable &userNameRequirementsText()
{
    static const TextTable table = {
        {0, QStringLiteral("Der Benutzername muss eindeutig und %1 bis %2 Zeichen lang sein und darf nur druckbare "
                           "ASCII-Zeichen enthalten")},
        {1, QStringLiteral("The username must be unique, %1 to %2 characters long, and contain only printable ASCII "
                           "characters")},
        {2, QStringLiteral("El nombre de usuario debe ser único, tener entre %1 y %2 caracteres y contener solo "
                           "caracteres ASCII imprimibles")},
        {3, QStringLiteral("Le nom d'utilisateur doit être unique, comporter de %1 à %2 caractères et ne contenir que "
                           "des caractères ASCII imprimables")},
        {4, QStringLiteral("A felhasználónévnek egyedinek, %1–%2 karakter hosszúnak kell lennie, és csak nyomtatható "
                           "ASCII-karaktereket tartalmazhat")},
        {5, QStringLiteral("Numele de utilizator trebuie să fie unic, să aibă între %1 și %2 caractere și să conțină "
                           "doar caractere ASCII imprimabile")},
        {6, QStringLiteral("Имя пользователя должно быть уникальным, содержать от %1 до %2 символов и только печатные "
                           "символы ASCII")},
        {7, QStringLiteral("Kullanıcı adı benzersiz olmalı, %1 ile %2 karakter uzunluğunda olmalı ve yalnızca "
                           "yazdırılabilir ASCII karakterleri içermelidir")},
        {8, QStringLiteral("Ім'я користувача має бути унікальним, містити від %1 до %2 символів і лише друковані "
                           "символи ASCII")},
        {9, QStringLiteral("用户名必须唯一，长度为%1到%2个字符，且只能包含可打印的ASCII字符")},
    };
    return table;
}

// Shown when a password holds a character outside 33 to 126. It names the permitted kinds and,
// unlike the user name's message, not the character that was refused.
const TextTable &passwordCharactersText()
{
    static const TextTable table = {
        {0, QStringLiteral("Lateinische Buchstaben, Ziffern und Sonderzeichen verwenden")},
        {1, QStringLiteral("Use Latin letters, numbers, and special characters")},
        {2, QStringLiteral("Utilice letras latinas, números y caracteres especiales")},
        {3, QStringLiteral("Utilisez des lettres latines, des chiffres et des caractères spéciaux")},
        {4, QStringLiteral("Latin betűket, számokat és speciális karaktereket használjon")},
        {5, QStringLiteral("Folosiți litere latine, cifre și caractere speciale")},
        {6, QStringLiteral("Используйте латинские буквы, цифры и специальные символы")},
        {7, QStringLiteral("Latin harfleri, rakamlar ve özel karakterler kullanın")},
        {8, QStringLiteral("Використовуйте латинські літери, цифри та спеціальні символи")},
        {9, QStringLiteral("请使用拉丁字母、数字和特殊字符")},
    };
    return table;
}

// The mix of letters, digits and special characters is advice: validate rejects on length and on
// characters outside the printable range, while a poor mix merely shows in the strength.
const TextTable &passwordRequirementsText()
{
    static const TextTable table = {
        {0, QStringLiteral("Das Passwort muss zwischen %1 und %2 Zeichen lang sein. Es sollte eine Mischung aus "
                           "lateinischen Groß- und Kleinbuchstaben, Ziffern und Sonderzeichen enthalten.")},
        {1, QStringLiteral("Password must be between %1 and %2 characters long. It should contain a mix of upper and "
                           "lower case Latin letters, numbers, and special characters.")},
        {2, QStringLiteral("La contraseña debe tener entre %1 y %2 caracteres. Debe contener una combinación de "
                           "letras latinas mayúsculas y minúsculas, números y caracteres especiales.")},
        {3, QStringLiteral("Le mot de passe doit contenir entre %1 et %2 caractères. Il doit combiner des lettres "
                           "latines majuscules et minuscules, des chiffres et des caractères spéciaux.")},
        {4, QStringLiteral("A jelszónak %1 és %2 karakter közötti hosszúságúnak kell lennie. Tartalmazzon vegyesen kis- "
                           "és nagybetűs latin betűket, számokat és speciális karaktereket.")},
        {5, QStringLiteral("Parola trebuie să aibă între %1 și %2 caractere. Ar trebui să conțină o combinație de "
                           "litere latine mari și mici, cifre și caractere speciale.")},
        {6, QStringLiteral("Пароль должен содержать от %1 до %2 символов. Он должен включать заглавные и строчные "
                           "латинские буквы, цифры и специальные символы.")},
        {7, QStringLiteral("Parola %1 ile %2 karakter arasında olmalıdır. Büyük ve küçük Latin harfleri, rakamlar ve "
                           "özel karakterlerin bir karışımını içermelidir.")},
        {8, QStringLiteral("Пароль має містити від %1 до %2 символів. Він повинен поєднувати великі та малі латинські "
                           "літери, цифри та спеціальні символи.")},
        {9, QStringLiteral("密码长度必须在%1到%2个字符之间。应包含大小写拉丁字母、数字和特殊字符的组合。")},
    };
    return table;
}

// Just the label; validate adds a colon and the rating behind it.
const TextTable &strengthWord()
{
    static const TextTable table = {
        {0, QStringLiteral("Stärke")},    {1, QStringLiteral("Strength")},   {2, QStringLiteral("Seguridad")},
        {3, QStringLiteral("Robustesse")}, {4, QStringLiteral("Erősség")},   {5, QStringLiteral("Putere")},
        {6, QStringLiteral("Надёжность")}, {7, QStringLiteral("Güç")},       {8, QStringLiteral("Надійність")},
        {9, QStringLiteral("强度")},
    };
    return table;
}

} // namespace

InputValidationResult::InputValidationResult(bool isValid, const QString &input, const QString &errorText,
                                             const QString &color)
    : m_isValid(isValid)
    , m_input(input)
    , m_errorText(errorText)
    , m_color(color)
{
}

AbstractInputValidator::AbstractInputValidator(int minLength, int maxLength, QObject *parent)
    : QObject(parent)
    , m_minLength(minLength)
    , m_maxLength(maxLength)
{
}

// Length is counted in UTF-16 units, so a character outside the basic plane, such as most emoji,
// counts as two. Both limits are inclusive: with 1 and 128, sizes 1 and 128 pass while 0 and 129
// fail. The input is returned unchanged in each case.
InputValidationResult AbstractInputValidator::validate(const QString &input) const
{
    if (input.size() < m_minLength)
        return InputValidationResult(false, input, text(minLengthText()).arg(m_minLength), kErrorColor);
    if (input.size() > m_maxLength)
        return InputValidationResult(false, input, text(maxLengthText()).arg(m_maxLength), kErrorColor);
    return InputValidationResult(true, input, QString(), kErrorColor);
}

QString AbstractInputValidator::requirementsText() const
{
    // With limits 1 and 128 the English text becomes "Field must be between 1 and 128 characters
    // long". Both markers are filled in one call, so their order in a translation does not matter.
    return text(lengthRequirementsText()).arg(QString::number(m_minLength), QString::number(m_maxLength));
}

UserNameInputValidator::UserNameInputValidator(QObject *parent)
    : AbstractInputValidator(1, 128, parent)
{
}

// Lowers ASCII capitals and drops refused characters in one pass, collecting what was dropped for
// the message. "Ann Lee" gives the cleaned text "annlee" but is invalid, with "space" named as
// refused; "AnnLee" gives "annlee" and is valid. Callers must therefore take the name from the
// result, not from what was typed.
InputValidationResult UserNameInputValidator::validate(const QString &input) const
{
    InputValidationResult base = AbstractInputValidator::validate(input);
    // Returned before any cleaning, so a name of the wrong length comes back with its capitals and
    // refused characters still in it.
    if (!base.isValid())
        return base;

    // Only one rule can reject a character here, so the list of messages holds at most this one; it says which
    // characters it refused, each once, since a blank in a name is easily missed.
    QStringList refused;
    QString cleaned;
    cleaned.reserve(input.size());
    // Goes by UTF-16 unit, so a character stored as a surrogate pair is refused as two separate
    // units, each shown as its own U+ code.
    for (const QChar c : input) {
        const char16_t code = c.unicode();
        if (isPrintableAscii(code)) {
            // Adds 32 to A to Z, so 'A' (65) becomes 'a' (97). Plain arithmetic suffices because
            // the test above has admitted nothing beyond ASCII, and it does not depend on a
            // locale.
            cleaned.append(code >= u'A' && code <= u'Z' ? QChar(char16_t(code + (u'a' - u'A'))) : c);
            continue;
        }
        QString shown;
        // Space and tab get a word, since between quotes they would be hard to see. Other
        // printable characters are quoted, and the rest appear as a code padded to four hex
        // digits: a line feed (10) becomes "U+000A".
        if (code == u' ')
            shown = QStringLiteral("space");
        else if (code == u'\t')
            shown = QStringLiteral("tab");
        else if (c.isPrint())
            shown = QLatin1Char('"') + c + QLatin1Char('"');
        else
            shown = QStringLiteral("U+%1").arg(int(code), 4, 16, QLatin1Char('0')).toUpper();
        // Compares the shown form, so "a b c" lists "space" once; the order is that of first
        // appearance.
        if (!refused.contains(shown))
            refused.append(shown);
    }
    // With nothing refused, cleaned has kept every character and so has the length checked above;
    // no second length check is needed.
    if (refused.isEmpty())
        return InputValidationResult(true, cleaned, QString(), kErrorColor);
    // The cleaned text goes back even on failure, without the refused characters. Its length was
    // not checked again: a name of three spaces comes back empty.
    return InputValidationResult(false, cleaned,
                                 text(userNameCharactersText())
                                     + QStringLiteral(" (not allowed: %1)").arg(refused.join(QStringLiteral(", "))),
                                 kErrorColor);
}

QString UserNameInputValidator::requirementsText() const
{
    return text(userNameRequirementsText()).arg(QString::number(minLength()), QString::number(maxLength()));
}

ProfileFieldInputValidator::ProfileFieldInputValidator(QObject *parent)
    : AbstractInputValidator(0, MaxLength, parent)
{
}

PasswordInputValidator::PasswordInputValidator(int mode, QObject *parent)
    : AbstractInputValidator(1, 128, parent)
    , m_mode(mode)
{
}

// Returns the password exactly as typed in every outcome; unlike a user name it is neither lowered
// nor stripped, since any change would make it a different password.
InputValidationResult PasswordInputValidator::validate(const QString &input) const
{
    InputValidationResult base = AbstractInputValidator::validate(input);
    // In mode 0 length is the one rule: blanks and non-ASCII letters pass, and no strength is
    // reported.
    if (m_mode == 0 || !base.isValid())
        return base;

    bool rejected = false;
    for (const QChar c : input) {
        if (!isPrintableAscii(c.unicode())) {
            rejected = true;
            // One refused character settles the verdict, as the message does not list them.
            break;
        }
    }
    if (rejected)
        return InputValidationResult(false, input, text(passwordCharactersText()), kErrorColor);

    // Reached only with a password of accepted length and characters. The rating never turns the
    // result invalid, however weak the password is.
    const PasswordStrength strength = PasswordStrength::fromPassword(input);
    // The strength text travels in the error text field of a valid result, so callers have to go
    // by isValid and not by whether that text is empty.
    return InputValidationResult(true, input,
                                 text(strengthWord()) + QStringLiteral(": ") + strength.displayText(),
                                 strength.color());
}

QString PasswordInputValidator::requirementsText() const
{
    // Gives the same text in every mode, so in mode 0 it asks for more than validate enforces.
    return text(passwordRequirementsText()).arg(QString::number(minLength()), QString::number(maxLength()));
}
