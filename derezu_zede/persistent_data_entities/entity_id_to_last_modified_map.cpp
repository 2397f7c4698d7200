/*
 * Cuts an id-to-time map into checksummed pages and extracts ranges from it, relying on the
 * ascending key order of QMap. Pages cover consecutive runs of entries, so their id spans do not
 * overlap, and equal maps cut with the same page size yield equal pages. The first and last id of
 * a page, used as a range for subMap on the same map, give back just that page's entries.
 */
#include "entity_id_to_last_modified_map.h"

#include <QCryptographicHash>
#include <QtEndian>

FlatSet<qint64> EntityIdToLastModifiedMap::entityIds(const EntityIdToLastModifiedMap &map)
{
    return FlatSet<qint64>(map.keys()); // ascending already: one pass
}

EntityPageList EntityIdToLastModifiedMap::toEntityPageList(const EntityIdToLastModifiedMap &map, qsizetype pageSize)
{
    EntityPageList pages;
    if (map.isEmpty())
        return pages;
    const qsizetype entriesPerPage = qMax<qsizetype>(pageSize, 1);
    // Rounded up: 5 entries at 2 per page reserve (5 + 1) / 2 = 3 pages, which take 2, 2 and 1
    // entries.
    pages.reserve((map.size() + entriesPerPage - 1) / entriesPerPage);

    QCryptographicHash hash(QCryptographicHash::Sha1);
    auto it = map.cbegin();
    const auto end = map.cend();
    while (it != end) {
        hash.reset();
        const qint64 firstId = it.key();
        qint64 lastId = firstId;
        for (qsizetype count = 0; it != end && count < entriesPerPage; ++it, ++count) {
            char entry[16];
            // The fixed byte order makes the digest the same on hosts of either endianness.
            qToLittleEndian<qint64>(it.key(), entry);
            qToLittleEndian<qint64>(it.value(), entry + 8);
            hash.addData(QByteArrayView(entry, sizeof entry));
            lastId = it.key();
        }
        pages.append(EntityPage(firstId, lastId, hash.result()));
    }
    return pages;
}

EntityIdToLastModifiedMap EntityIdToLastModifiedMap::subMap(const EntityIdToLastModifiedMap &map,
                                                            const EntityIdRange &range)
{
    EntityIdToLastModifiedMap result;
    // For a reversed range such as 7..3 the loop below could start beyond its end iterator and
    // never meet it.
    if (range.lastEntityId() < range.firstEntityId())
        return result;
    const auto end = map.upperBound(range.lastEntityId());
    for (auto it = map.lowerBound(range.firstEntityId()); it != end; ++it)
        result.insert(result.cend(), it.key(), it.value());
    return result;
}

QString EntityIdToLastModifiedMap::toString(const EntityIdToLastModifiedMap &map)
{
    QString text = QStringLiteral("EntityIdToLastModifiedMap[");
    bool first = true;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!first)
            text += QLatin1String(", ");
        first = false;
        text += QString::number(it.key()) + QLatin1Char(':') + QString::number(it.value());
    }
    text += QLatin1Char(']');
    return text;
}
