/*
 * Checks the number against the table before the base class names it.
 */
#include "video_coding_format.h"

#include <QDebug>

QString VideoCodingFormat::name() const
{
    if (isKnown(toInt()))
        return ValueEnum::name();
    qCritical() << "Unhandled case:" << toInt();
    return QString::number(toInt());
}
