#pragma once

// How the permission sets travel: one ByteArray holding the set's own byte form (an ArgMap with one Int8 state per
// key). Absent keys read as Inherited. Bytes that are no map refuse the message, and so does a key that holds
// anything but one of the three states: a damaged or newer state must never be taken as some real decision.

#include "message_wires.h"

#include <QByteArray>

namespace client_server_protocol {

namespace permission_set_wire_impl {
// True when every key from 1 to fieldCount that the map holds carries a known PermissionState number; also true for
// bytes that are no map (the older form of the global set, which carries flags instead of states).
bool statesKnown(const QByteArray &bytes, int fieldCount);
} // namespace permission_set_wire_impl

// For GlobalPermissions and RoomPermissions.
template <typename T>
struct PermissionSetWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const T &value) { args.appendByteArray(value.toByteArray()); }
    static T read(ArgReader &reader)
    {
        const QByteArray bytes = reader.readByteArray();
        T value;
        if (reader.hasError())
            return value;
        if (!T::fromByteArray(bytes, &value) || !permission_set_wire_impl::statesKnown(bytes, T::FieldCount))
            reader.refuse();
        return value;
    }
    static QString text(const T &value) { return value.toString(); }
};

} // namespace client_server_protocol
