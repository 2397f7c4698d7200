#pragma once

#include "server_property_dao.h"

#include <QHash>
#include <QString>

namespace storage_cache_impl {

// The answer for every property type asked since the last write of any property, the absent ones included.
class ServerPropertyCache : public ServerPropertyDao
{
public:
    explicit ServerPropertyCache(ServerPropertyDao *wrapped);

    void insertOrReplaceServerProperty(const ServerProperty &serverProperty) override;
    ServerProperty selectServerPropertyByType(const ServerPropertyType &type) override;

    void clear() { m_hash.clear(); }
    QString toString() const;

private:
    ServerPropertyDao *m_wrapped;
    // By the type's value.
    QHash<int, ServerProperty> m_hash;
};

} // namespace storage_cache_impl
