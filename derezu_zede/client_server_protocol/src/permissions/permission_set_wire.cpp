/*
 * Checks the state numbers in a set's bytes so that PermissionSetWire::read can refuse an unknown
 * one.
 */
#include "permission_set_wire.h"

#include "arg_map.h"
#include "entity_enumerations.h"

namespace client_server_protocol::permission_set_wire_impl {

bool statesKnown(const QByteArray &bytes, int fieldCount)
{
    ArgMap map;
    // Passing here does not accept the bytes: the caller's T::fromByteArray decides on them.
    if (!ArgMap::fromByteArray(bytes, &map))
        return true;
    // Keys above fieldCount are not looked at here.
    for (int key = 1; key <= fieldCount; ++key) {
        qint8 number = 0;
        if (map.getInt8(qint16(key), &number)) {
            if (!PermissionState::isKnown(number))
                return false;
            continue;
        }
        // Not an Int8 state: refused when the key is there at all.
        ArgList value;
        // An absent key leaves the list empty and passes.
        ArgMap::valueFromByteArray(bytes, qint16(key), &value);
        if (!value.isEmpty())
            return false;
    }
    return true;
}

} // namespace client_server_protocol::permission_set_wire_impl
