#include "permission_resolvers.h"

#include <array>

namespace {

template <typename Set>
Set resolveFields(const QList<Set> &layers, const QList<bool> &isRestrictiveFlags)
{
    constexpr int FieldCount = Set::FieldCount;
    std::array<PermissionStateResolver, FieldCount> resolvers;
    for (qsizetype layer = 0; layer < layers.size(); ++layer) {
        const std::array<PermissionState, FieldCount> fields = layers.at(layer).fields();
        const bool isRestrictive = layer < isRestrictiveFlags.size() && isRestrictiveFlags.at(layer);
        for (int field = 0; field < FieldCount; ++field)
            resolvers[field].add(fields[field], isRestrictive);
    }
    std::array<PermissionState, FieldCount> result;
    for (int field = 0; field < FieldCount; ++field)
        result[field] = resolvers[field].resolve();
    return Set::fromFields(result);
}

} // namespace

void PermissionStateResolver::add(const PermissionState &value, bool isRestrictive)
{
    m_layers.append(value);
    m_isRestrictiveFlags.append(isRestrictive);
    if (m_layers.size() == 1)
        return;
    const QList<PermissionState> allowed = allowedStates();
    if (allowed.contains(value))
        return;
    const PermissionState inherited(PermissionState::Inherited);
    m_layers.last() = allowed.contains(inherited) ? inherited : PermissionState(PermissionState::Denied);
}

QList<PermissionState> PermissionStateResolver::allowedStates() const
{
    QList<PermissionState> allowed = PermissionState::allValues();
    const qsizetype n = m_layers.size();
    if (n < 2)
        return allowed;
    if (m_isRestrictiveFlags.at(n - 1))
        allowed.removeAt(1);
    // Behind a restrictive layer nothing may be granted that the layers before it denied.
    if (m_isRestrictiveFlags.at(n - 2)) {
        PermissionState combined = m_layers.at(0);
        for (qsizetype i = 1; i < n - 2; ++i)
            combined = combined.overriddenBy(m_layers.at(i));
        if (combined.value() == PermissionState::Denied && allowed.size() > 1)
            allowed.removeAt(1);
    }
    return allowed;
}

PermissionState PermissionStateResolver::resolve() const
{
    PermissionState result(PermissionState::Inherited);
    for (const PermissionState &layer : m_layers)
        result = result.overriddenBy(layer);
    return result;
}

void GlobalPermissionsResolver::add(const GlobalPermissions &layer)
{
    m_layers.append(layer);
}

GlobalPermissions GlobalPermissionsResolver::resolve() const
{
    return resolveFields(m_layers, QList<bool>());
}

void RoomPermissionsResolver::add(const RoomPermissions &layer, bool isRestrictive)
{
    m_layers.append(layer);
    m_isRestrictiveFlags.append(isRestrictive);
}

RoomPermissions RoomPermissionsResolver::resolve() const
{
    return resolveFields(m_layers, m_isRestrictiveFlags);
}
