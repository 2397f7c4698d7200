#include "name_folding.h"

#include <QChar>

namespace {

// The default-ignorable code points that are neither format characters nor controls, so that their category
// alone does not catch them.
bool isDefaultIgnorableOutsideFormat(char32_t c)
{
    return c == 0x034F                      // combining grapheme joiner
        || c == 0x115F || c == 0x1160        // Hangul choseong and jungseong fillers
        || c == 0x17B4 || c == 0x17B5        // Khmer inherent vowels
        || (c >= 0x180B && c <= 0x180F)      // Mongolian free variation selectors and vowel separator
        || c == 0x3164 || c == 0xFFA0        // Hangul fillers
        || (c >= 0xFE00 && c <= 0xFE0F)      // variation selectors
        || (c >= 0xE0100 && c <= 0xE01EF);   // variation selectors supplement
}

} // namespace

bool NameFolding::isInvisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
        return true;
    default:
        return QChar::isSpace(c) || isDefaultIgnorableOutsideFormat(c);
    }
}

QString NameFolding::folded(const QString &name)
{
    // Qt folds case one character at a time; upper case first takes in the foldings that make two letters of one
    // (the sharp s reads as "ss"). Case mapping can undo a normal form, so the name is brought to NFKC on both
    // sides of it; the invisible characters go last, after the forms that might have made them.
    const QString normal = name.normalized(QString::NormalizationForm_KC)
                               .toUpper()
                               .toCaseFolded()
                               .normalized(QString::NormalizationForm_KC);
    QString result;
    result.reserve(normal.size());
    for (qsizetype i = 0; i < normal.size(); ++i) {
        const QChar unit = normal.at(i);
        const bool isPair =
            unit.isHighSurrogate() && i + 1 < normal.size() && normal.at(i + 1).isLowSurrogate();
        const char32_t c = isPair ? QChar::surrogateToUcs4(unit, normal.at(i + 1)) : unit.unicode();
        if (!isInvisible(c)) {
            result.append(unit);
            if (isPair)
                result.append(normal.at(i + 1));
        }
        if (isPair)
            ++i;
    }
    return result;
}
