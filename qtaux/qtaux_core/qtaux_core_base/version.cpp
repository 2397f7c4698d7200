/*
 * Parses dotted version text into a Version and prints it back in two lengths.
 */
#include "version.h"

#include <QDebug>

Version::Version(int majorVersion, int minorVersion, int patchVersion, int buildVersion)
    : m_isNull(false)
    , m_major(majorVersion)
    , m_minor(minorVersion)
    , m_patch(patchVersion)
    , m_build(buildVersion)
{
}

Version Version::fromString(const QString &text)
{
    // Keeping empty parts makes "1..2" and an empty text fail in toInt below.
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() > 4) {
        qCritical() << "Invalid version format:" << text;
        return Version();
    }
    int numbers[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        // Blanks around a part are accepted: "1. 2" gives 1.2.0.0.
        numbers[i] = parts.at(i).trimmed().toInt(&ok, 10);
        if (!ok) {
            qCritical() << "Invalid version format:" << text;
            return Version();
        }
    }
    return Version(numbers[0], numbers[1], numbers[2], numbers[3]);
}

QString Version::toString() const
{
    return toShortString() + QLatin1Char('.') + QString::number(m_build);
}

QString Version::toShortString() const
{
    return QString::number(m_major) + QLatin1Char('.') + QString::number(m_minor) + QLatin1Char('.') +
           QString::number(m_patch);
}
