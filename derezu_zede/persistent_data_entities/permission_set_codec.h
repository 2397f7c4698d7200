#pragma once

// The byte form shared by the two permission sets: an ArgMap with one Int8 PermissionState number under each
// key 1..N. GlobalPermissions and RoomPermissions hand their fields over in declaration order.

#include "entity_enumerations.h"

#include <QByteArray>
#include <QString>

#include <span>

namespace permission_set_codec {

QByteArray write(std::span<const PermissionState> states);

// Reads the ArgMap form into states (which the caller fills with the values of an absent key beforehand).
// False, with one critical line and states untouched, for bytes that are no ArgMap. A key holding something
// other than one of the three states is unreadable permission data: it reads as Denied with a critical line,
// so damaged data never opens up a permission that Inherited would resolve to Granted.
bool read(const QByteArray &bytes, std::span<PermissionState> states);

} // namespace permission_set_codec
