#pragma once

#include "entity_id_range.h"
#include "entity_page_list.h"
#include "flat_set.h"

#include <QMap>
#include <QString>
#include <QtGlobal>

// A room's map from entity id (message or attachment) to the entity's last modification time in UTC
// milliseconds, ascending by id. Clients compare it with their own copy page by page.
class EntityIdToLastModifiedMap : public QMap<qint64, qint64>
{
public:
    using QMap<qint64, qint64>::QMap;
    EntityIdToLastModifiedMap() = default;
    EntityIdToLastModifiedMap(const QMap<qint64, qint64> &map)
        : QMap<qint64, qint64>(map)
    {
    }

    // The ids, ascending.
    static FlatSet<qint64> entityIds(const EntityIdToLastModifiedMap &map);

    // Consecutive pages of pageSize entries (the last one holds the rest; a page takes at least one entry),
    // each with the SHA-1 over its entries' ids and times as 8-byte little-endian numbers.
    static EntityPageList toEntityPageList(const EntityIdToLastModifiedMap &map, qsizetype pageSize);
    EntityPageList toEntityPageList(qsizetype pageSize) const { return toEntityPageList(*this, pageSize); }

    // The entries whose id lies in the inclusive range; empty when none does.
    static EntityIdToLastModifiedMap subMap(const EntityIdToLastModifiedMap &map, const EntityIdRange &range);
    EntityIdToLastModifiedMap subMap(const EntityIdRange &range) const { return subMap(*this, range); }

    // "EntityIdToLastModifiedMap[1:100, 2:200]".
    static QString toString(const EntityIdToLastModifiedMap &map);
};
