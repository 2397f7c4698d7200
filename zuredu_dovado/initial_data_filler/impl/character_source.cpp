/*
 * Turns picture files into a shuffled list of characters. The constructor does all the work: it
 * walks the directories, appends to the cyclic list in place and permutes it once, so next only
 * steps through a fixed order.
 */
#include "character_source.h"

#include "directory_walker.h"

#include <QDateTime>

#include <random>
#include <utility>

namespace initial_data_filler_impl {

Character Character::fromPicturePath(const QString &absolutePath)
{
    const QFileInfo entry(absolutePath);
    const QStringList parts = entry.baseName().split(QLatin1Char('_'));
    // Only the first part makes the user name, so Anna_Lopez.jpg and Anna_Smith.jpg both give
    // anna.
    return Character(parts.first().toLower(), parts.join(QLatin1Char(' ')), entry.absoluteFilePath());
}

CharacterSource::CharacterSource(const QStringList &directories)
{
    QList<Character> &characters = m_characters.values();
    DirectoryWalker walker(directories);
    for (QFileInfo entry = walker.next(); !entry.filePath().isEmpty(); entry = walker.next()) {
        if (entry.exists() && entry.suffix().compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0)
            characters.append(Character::fromPicturePath(entry.absoluteFilePath()));
    }
    // The order only has to differ between runs; the clock is seed enough for that.
    std::mt19937 generator{static_cast<quint32>(QDateTime::currentMSecsSinceEpoch())};
    // Element i trades places with one of 0 to i, itself included, so three elements have 2 * 3 =
    // 6 equally likely outcomes; fewer than two skip the loop.
    for (qsizetype i = 1; i < characters.size(); ++i) {
        std::uniform_int_distribution<qsizetype> position(0, i);
        std::swap(characters[i], characters[position(generator)]);
    }
}

} // namespace initial_data_filler_impl
