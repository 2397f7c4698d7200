/*
 * Resolves every permission field on its own. The two set resolvers only collect whole layers;
 * their resolve() expands the field list and runs each field through a fresh
 * PermissionStateResolver. That class corrects a value while adding it, judging it by the layers
 * already there, so layers must be added in order, the overriding ones last.
 */
#include "permission_resolvers.h"

namespace {

// One field through all layers: a fresh resolver fed, layer by layer, with the field's value and the layer's flag.
template <typename Set>
PermissionState resolveField(const QList<Set> &layers, const QList<bool> &isRestrictiveFlags,
                             const PermissionState &(Set::*field)() const)
{
    PermissionStateResolver resolver;
    // A layer without a flag counts as not restrictive, which lets the global sets pass an empty
    // flag list.
    for (qsizetype layer = 0; layer < layers.size(); ++layer)
        resolver.add((layers.at(layer).*field)(), layer < isRestrictiveFlags.size() && isRestrictiveFlags.at(layer));
    return resolver.resolve();
}

} // namespace

// Inside resolve(): Set names the permission set, result is its Builder.
#define TESMAR_RESOLVE_FIELD(field, key) result.field(resolveField(m_layers, isRestrictiveFlags, &Set::field));

void PermissionStateResolver::add(const PermissionState &value, bool isRestrictive)
{
    // Both lists grow before the check, because allowedStates() takes the last entry as the layer
    // being judged.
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
    // The index relies on Granted standing second in allValues().
    if (m_isRestrictiveFlags.at(n - 1))
        allowed.removeAt(1);
    // Behind a restrictive layer nothing may be granted that the layers before it denied.
    if (m_isRestrictiveFlags.at(n - 2)) {
        PermissionState combined = m_layers.at(0);
        // Stopping before n - 2 leaves out the restrictive layer, so its own denial can be undone.
        // Granted, restrictive Denied, Granted keeps the last Granted; Denied, restrictive
        // Inherited, Granted turns the last into Inherited and resolves to Denied.
        for (qsizetype i = 1; i < n - 2; ++i)
            combined = combined.overriddenBy(m_layers.at(i));
        if (combined.value() == PermissionState::Denied && allowed.size() > 1)
            allowed.removeAt(1);
    }
    return allowed;
}

PermissionState PermissionStateResolver::resolve() const
{
    // The values were corrected in add(), so a plain fold from first to last is enough.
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
    using Set = GlobalPermissions;
    const QList<bool> isRestrictiveFlags; // no global layer is restrictive
    Set::Builder result;
    TESMAR_GLOBAL_PERMISSIONS_FIELDS(TESMAR_RESOLVE_FIELD)
    return result.build();
}

void RoomPermissionsResolver::add(const RoomPermissions &layer, bool isRestrictive)
{
    // The layer is stored uncorrected, since a correction depends on the single field and happens
    // in resolve().
    m_layers.append(layer);
    m_isRestrictiveFlags.append(isRestrictive);
}

RoomPermissions RoomPermissionsResolver::resolve() const
{
    using Set = RoomPermissions;
    // TESMAR_RESOLVE_FIELD refers to a local of exactly this name.
    const QList<bool> &isRestrictiveFlags = m_isRestrictiveFlags;
    Set::Builder result;
    TESMAR_ROOM_PERMISSIONS_FIELDS(TESMAR_RESOLVE_FIELD)
    return result.build();
}

#undef TESMAR_RESOLVE_FIELD
