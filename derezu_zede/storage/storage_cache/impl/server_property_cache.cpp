/*
 * Remembers the answer for a property type after its first query and forgets all answers on a
 * write. The wrapped DAO is written before the hash is cleared, so a write that throws leaves the
 * held answers in place.
 */
#include "server_property_cache.h"

#include "to_string_builder.h"

namespace storage_cache_impl {

ServerPropertyCache::ServerPropertyCache(ServerPropertyDao *wrapped)
    : m_wrapped(wrapped)
{
}

void ServerPropertyCache::insertOrReplaceServerProperty(const ServerProperty &serverProperty)
{
    m_wrapped->insertOrReplaceServerProperty(serverProperty);
    // Drops every type, not just the one written; the next query of a type reads the table again.
    m_hash.clear();
}

ServerProperty ServerPropertyCache::selectServerPropertyByType(const ServerPropertyType &type)
{
    auto it = m_hash.constFind(type.toInt());
    if (it == m_hash.cend())
        it = m_hash.insert(type.toInt(), m_wrapped->selectServerPropertyByType(type));
    return it.value();
}

QString ServerPropertyCache::toString() const
{
    ToStringBuilder builder(QStringLiteral("ServerPropertyCache"));
    builder.add(QStringLiteral("m_hash.size()"), QString::number(m_hash.size()));
    return builder.toString();
}

} // namespace storage_cache_impl
