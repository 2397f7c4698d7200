#pragma once

// The byte form shared by the two permission sets: an ArgMap with one Int8 PermissionState number under each
// field's key. GlobalPermissions and RoomPermissions hand over their fields in field order, keys ascending.

#include "entity_enumerations.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <span>

namespace permission_set_codec {

// One field of a permission set: its key and the member holding its state.
template <typename State>
struct FieldRef {
    qint16 key;
    State *state;
};

QByteArray write(std::span<const FieldRef<const PermissionState>> fields);

// Reads the ArgMap form into the fields (which the caller fills with the values of an absent key beforehand).
// False, with one critical line and the fields untouched, for bytes that are no ArgMap. A key holding something
// other than one of the three states is unreadable permission data: it reads as Denied with a critical line,
// so damaged data never opens up a permission that Inherited would resolve to Granted.
bool read(const QByteArray &bytes, std::span<const FieldRef<PermissionState>> fields);

} // namespace permission_set_codec
