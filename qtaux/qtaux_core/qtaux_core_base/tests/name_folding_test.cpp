/*
 * Checks the folding that turns a name into a comparison key: compatibility forms and case are
 * levelled, blanks and invisible characters are dropped, and accents are composed. Two names read
 * alike when their folded texts are equal, so the tests compare results of folded() with each
 * other or with the expected key.
 */
#include "name_folding.h"

#include <gtest/gtest.h>

// Every way of writing a name that reads as "admin" folds to it; names that read otherwise stay apart.
TEST(NameFolding, NamesThatReadAlikeFoldAlike)
{
    const struct {
        // Shown when a row fails, because many of these names look the same when printed.
        const char *label;
        QString name;
    } alike[] = {
        {"plain", QStringLiteral("admin")},
        {"upper case", QStringLiteral("ADMIN")},
        {"full-width letters", QStringLiteral("\uFF41\uFF44\uFF4D\uFF49\uFF4E")},
        {"full-width capitals", QStringLiteral("\uFF21\uFF24\uFF2D\uFF29\uFF2E")},
        {"zero-width space, joiner and non-joiner", QStringLiteral("a\u200Bd\u200Dm\u200Cin")},
        {"soft hyphen and word joiner", QStringLiteral("ad\u00ADmi\u2060n")},
        {"blanks, a no-break and an ideographic space", QStringLiteral(" a d\u00A0m\u3000in\t")},
        {"a byte order mark and direction marks", QStringLiteral("\uFEFFadm\u200Ein\u202E")},
        {"a variation selector and a Hangul filler", QStringLiteral("ad\uFE0Fmi\u3164n")},
        {"a tag character outside the basic plane", QStringLiteral("adm\U000E0041in")},
        {"a variation selector outside the basic plane", QStringLiteral("admi\U000E0100n")},
        {"mathematical bold letters", QStringLiteral("\U0001D41A\U0001D41D\U0001D426\U0001D422\U0001D427")},
    };
    for (const auto &entry : alike) {
        SCOPED_TRACE(entry.label);
        EXPECT_EQ(NameFolding::folded(entry.name), QStringLiteral("admin"));
    }
}

TEST(NameFolding, NamesThatReadOtherwiseStayApart)
{
    // Both become "strasse"; plain lower-casing would leave the sharp s in place and keep the
    // names apart.
    EXPECT_EQ(NameFolding::folded(QStringLiteral("Stra\u00DFe")), NameFolding::folded(QStringLiteral("STRASSE")))
        << "case folding makes the sharp s a double s";
    // The letter and its combining accent become one character, so both spellings give the same
    // key.
    EXPECT_EQ(NameFolding::folded(QStringLiteral("e\u0301")), QStringLiteral("\u00E9")) << "composed as NFKC";
    // An accent is part of the letter and is not folded away.
    EXPECT_NE(NameFolding::folded(QStringLiteral("admin")), NameFolding::folded(QStringLiteral("admín")));
    EXPECT_NE(NameFolding::folded(QStringLiteral("admin")), NameFolding::folded(QStringLiteral("\u0430dmin")))
        << "a Cyrillic a is another letter, not another form of the same one";
    EXPECT_EQ(NameFolding::folded(QStringLiteral("\U0001F600 Smile")), QStringLiteral("\U0001F600smile"))
        << "a character outside the basic plane stays whole";
    // A name made only of dropped characters folds to an empty key, although the name itself is
    // not empty.
    EXPECT_EQ(NameFolding::folded(QStringLiteral("\u200B \u00AD")), QString());
}
