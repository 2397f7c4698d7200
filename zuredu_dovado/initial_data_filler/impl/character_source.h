#pragma once

#include "cyclic_list.h"

#include <QString>
#include <QStringList>

namespace initial_data_filler_impl {

// A picture from which test users are made: its file name gives the user name and the display name.
class Character
{
public:
    Character() = default;
    Character(const QString &userName, const QString &displayName, const QString &picturePath)
        : m_isNull(false)
        , m_userName(userName)
        , m_displayName(displayName)
        , m_picturePath(picturePath)
    {
    }

    // Anna_Maria_Lopez.jpg: user name anna, display name Anna Maria Lopez. The base name ends at the first dot;
    // empty parts between underscores are kept.
    static Character fromPicturePath(const QString &absolutePath);

    bool isNull() const { return m_isNull; }
    const QString &userName() const { return m_userName; }
    const QString &displayName() const { return m_displayName; }
    const QString &picturePath() const { return m_picturePath; }

private:
    bool m_isNull = true;
    QString m_userName;
    QString m_displayName;
    QString m_picturePath;
};

// Every entry with the suffix jpg (any letter case) below the directories, in a shuffled order, handed out in
// turn for as long as users are made.
class CharacterSource
{
public:
    explicit CharacterSource(const QStringList &directories);

    Character next() { return m_characters.next(); }
    const QList<Character> &characters() const { return m_characters.values(); }

private:
    CyclicList<Character> m_characters;
};

} // namespace initial_data_filler_impl
