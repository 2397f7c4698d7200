#include "entity_id_util.h"

#include <QDebug>

QString EntityIdUtil::joinIds(const QList<qint64> &ids, int base)
{
    // Qt's number conversion has no defined result outside these bases.
    if (base < 2 || base > 36) {
        qCritical() << "Unexpected base:" << base;
        base = 10;
    }
    QString text;
    text.reserve(ids.size() * 8);
    for (const qint64 id : ids) {
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += QString::number(id, base);
    }
    return text;
}
