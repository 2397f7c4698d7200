#pragma once

#include <QMap>
#include <QString>

// A text in several languages, keyed by the language number.
class LocalizedText
{
public:
    enum Language {
        German = 0,
        English = 1,
        Spanish = 2,
        French = 3,
        Hungarian = 4,
        Romanian = 5,
        Russian = 6,
        Turkish = 7,
        Ukrainian = 8,
        ChineseSimplified = 9,
    };

    // The process-wide language of user-facing texts; English, and nothing changes it.
    static int currentLanguage();

    // The text of the current language, else the English one, else an empty text (an empty text counts as absent).
    static const QString &select(const QMap<int, QString> &texts);
};
