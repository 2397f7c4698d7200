#pragma once

#include <QByteArray>
#include <QtGlobal>

// One page of a room's map of entity id to modification time: its first and last id and the SHA-1 over its
// entries, by which a client finds the pages it must fetch again.
class EntityPage
{
public:
    EntityPage() = default;
    EntityPage(qint64 firstEntityId, qint64 lastEntityId, const QByteArray &checksum)
        : m_firstEntityId(firstEntityId)
        , m_lastEntityId(lastEntityId)
        , m_checksum(checksum)
    {
    }

    qint64 firstEntityId() const { return m_firstEntityId; }
    qint64 lastEntityId() const { return m_lastEntityId; }
    // The raw 20-byte digest.
    const QByteArray &checksum() const { return m_checksum; }

    friend bool operator==(const EntityPage &a, const EntityPage &b)
    {
        return a.m_firstEntityId == b.m_firstEntityId && a.m_lastEntityId == b.m_lastEntityId
            && a.m_checksum == b.m_checksum;
    }
    friend bool operator!=(const EntityPage &a, const EntityPage &b) { return !(a == b); }

private:
    qint64 m_firstEntityId = 0;
    qint64 m_lastEntityId = 0;
    QByteArray m_checksum;
};

// Only implicitly shared Qt values and plain numbers inside: lists may move it by memory copy.
Q_DECLARE_TYPEINFO(EntityPage, Q_RELOCATABLE_TYPE);
