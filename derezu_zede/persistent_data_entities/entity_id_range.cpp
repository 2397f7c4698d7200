/*
 * Stores the two ends of an id range exactly as given, marks the range non-null even for 0 and 0,
 * and renders it as debug text.
 */
#include "entity_id_range.h"

EntityIdRange::EntityIdRange(qint64 firstEntityId, qint64 lastEntityId)
    : m_isNull(false)
    , m_firstEntityId(firstEntityId)
    , m_lastEntityId(lastEntityId)
{
}

QString EntityIdRange::toString() const
{
    static const QString className = QStringLiteral("EntityIdRange");
    if (m_isNull)
        return className + QLatin1String("[Null]");
    return className + QLatin1Char('[') + QString::number(m_firstEntityId) + QLatin1String("..")
        + QString::number(m_lastEntityId) + QLatin1Char(']');
}
