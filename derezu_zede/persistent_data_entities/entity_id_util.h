#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Small functions on entity ids.
class EntityIdUtil
{
public:
    // Stored ids are positive.
    static bool isValidEntityId(qint64 id) { return id > 0; }

    // The ids as numbers in the base (digits and lower-case letters, a leading minus for a negative id),
    // in list order, separated by "," without blanks: the id lists of SQL IN clauses.
    static QString joinIds(const QList<qint64> &ids, int base);
};
