#pragma once

#include "entity_page.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The pages of a room's id-to-modification-time map in page order, with one checksum over all of them.
class EntityPageList : public QList<EntityPage>
{
public:
    using QList<EntityPage>::QList;
    EntityPageList() = default;
    EntityPageList(const QList<EntityPage> &pages)
        : QList<EntityPage>(pages)
    {
    }

    // SHA-1 (raw 20 bytes) over the pages' checksums concatenated in list order; the page ids take no part.
    QByteArray checksum() const;

    // "EntityPageList[{1-2:<hex>}, {3-3:<hex>}]".
    QString toString() const;
};
