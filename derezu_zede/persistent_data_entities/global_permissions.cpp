/*
 * Encodes and decodes the global permissions and supplies the all-denied and all-granted sets. The
 * header's field list is expanded with a different helper macro for each job, so a permission
 * added there reaches the key check, fill, both codec directions and the debug text without an
 * edit here. Decoding tries the older list form first and the keyed form second, and the
 * one-argument decoder turns a failure into the all-denied set.
 */
#include "global_permissions.h"

#include "arg_list.h"
#include "permission_set_codec.h"
#include "to_string_builder.h"

namespace {

constexpr int kGlobalPermissionKeys[] = {TESMAR_GLOBAL_PERMISSIONS_FIELDS(TESMAR_PERMISSION_KEY)};
// Key numbers that fail this check stop the build, before any bytes can be written with them.
static_assert(permission_set_fields::keysCountFromOne(kGlobalPermissionKeys));

} // namespace

void GlobalPermissions::fill(const PermissionState &state)
{
    TESMAR_GLOBAL_PERMISSIONS_FIELDS(TESMAR_PERMISSION_FILL)
}

const GlobalPermissions &GlobalPermissions::allDenied()
{
    static const GlobalPermissions value = [] {
        GlobalPermissions permissions;
        permissions.fill(PermissionState::Denied);
        return permissions;
    }();
    return value;
}

const GlobalPermissions &GlobalPermissions::allGranted()
{
    static const GlobalPermissions value = [] {
        GlobalPermissions permissions;
        permissions.fill(PermissionState::Granted);
        return permissions;
    }();
    return value;
}

QByteArray GlobalPermissions::toByteArray() const
{
    const permission_set_codec::FieldRef<const PermissionState> fields[] = {
        TESMAR_GLOBAL_PERMISSIONS_FIELDS(TESMAR_PERMISSION_FIELD_REF)};
    return permission_set_codec::write(fields);
}

bool GlobalPermissions::readFields(const QByteArray &bytes)
{
    const permission_set_codec::FieldRef<PermissionState> fields[] = {
        TESMAR_GLOBAL_PERMISSIONS_FIELDS(TESMAR_PERMISSION_FIELD_REF)};
    return permission_set_codec::read(bytes, fields);
}

bool GlobalPermissions::fromByteArray(const QByteArray &bytes, GlobalPermissions *out)
{
    // The older form: a list whose first two elements say whether rooms may be created; it granted the rest.
    ArgList legacy;
    bool canCreatePrivateRoom = false;
    bool canCreatePublicRoom = false;
    if (ArgList::fromByteArray(bytes, &legacy) && legacy.getBool(0, &canCreatePrivateRoom)
        && legacy.getBool(1, &canCreatePublicRoom)) {
        // Elements true, false give canCreatePrivateRoom Granted and canCreatePublicRoom Denied;
        // the other five fields keep the Granted of the start value.
        const auto state = [](bool granted) {
            return PermissionState(granted ? PermissionState::Granted : PermissionState::Denied);
        };
        *out = Builder(allGranted())
                   .canCreatePrivateRoom(state(canCreatePrivateRoom))
                   .canCreatePublicRoom(state(canCreatePublicRoom))
                   .build();
        return true;
    }

    GlobalPermissions read; // all Inherited: the value of an absent key
    if (!read.readFields(bytes))
        return false;
    *out = read;
    return true;
}

GlobalPermissions GlobalPermissions::fromByteArray(const QByteArray &bytes)
{
    GlobalPermissions result;
    // On failure the default result must not be returned: its Inherited fields would leave the
    // decision to the layer beneath, whereas all Denied settles it.
    if (!fromByteArray(bytes, &result))
        return allDenied();
    return result;
}

QString GlobalPermissions::toString() const
{
    ToStringBuilder builder(QStringLiteral("GlobalPermissions"));
// The label comes from the field's identifier, as in "m_canChangePassword.name()", so renaming a
// field changes the debug text.
#define TESMAR_DEBUG_PAIR(field, key) builder.add(QStringLiteral("m_" #field ".name()"), m_##field.name());
    TESMAR_GLOBAL_PERMISSIONS_FIELDS(TESMAR_DEBUG_PAIR)
#undef TESMAR_DEBUG_PAIR
    return builder.toString();
}
