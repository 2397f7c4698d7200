#pragma once

#include <QString>

// The form in which two names count as the same name to a reader: compatibility forms (full-width letters,
// ligatures) made plain, letter case folded, and every space and invisible character removed. A name that reads
// as "admin" on the screen folds to "admin", however it was typed.
class NameFolding
{
public:
    static QString folded(const QString &name);

    // True for the characters that folding removes: white space and separators, controls, format characters
    // (zero-width spaces and joiners, the soft hyphen, direction marks) and the other characters that Unicode
    // lists as ignorable by default (variation selectors, fillers that draw nothing).
    static bool isInvisible(char32_t codePoint);
};
