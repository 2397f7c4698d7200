#pragma once

#include <QString>
#include <QtGlobal>

// An inclusive span of entity ids: the span of one page of ids when client and server compare their maps of
// entity id to modification time.
class EntityIdRange
{
public:
    EntityIdRange() = default;
    EntityIdRange(qint64 firstEntityId, qint64 lastEntityId);

    bool isNull() const { return m_isNull; }
    qint64 firstEntityId() const { return m_firstEntityId; }
    qint64 lastEntityId() const { return m_lastEntityId; }

    // firstEntityId <= id <= lastEntityId; the null flag is not consulted.
    bool contains(qint64 id) const { return m_firstEntityId <= id && id <= m_lastEntityId; }

    // "EntityIdRange[3..7]" or "EntityIdRange[Null]".
    QString toString() const;

    friend bool operator==(const EntityIdRange &a, const EntityIdRange &b)
    {
        return a.m_isNull == b.m_isNull && a.m_firstEntityId == b.m_firstEntityId
            && a.m_lastEntityId == b.m_lastEntityId;
    }
    friend bool operator!=(const EntityIdRange &a, const EntityIdRange &b) { return !(a == b); }

private:
    bool m_isNull = true;
    qint64 m_firstEntityId = 0;
    qint64 m_lastEntityId = 0;
};
