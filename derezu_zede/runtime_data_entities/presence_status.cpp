/*
 * Names a presence status, catching unlisted numbers before the base class's name() sees them.
 */
#include "presence_status.h"

#include <QDebug>

QString PresenceStatus::name() const
{
    if (isKnown(toInt()))
        return ValueEnum::name();
    qCritical() << "Unhandled case:" << toInt();
    return QString::number(toInt());
}
