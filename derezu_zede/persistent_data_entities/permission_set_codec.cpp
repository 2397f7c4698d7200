/*
 * Writes permission states as ArgMap pairs and reads them back, keeping an absent key apart from
 * an unreadable value. The first leaves the state the caller put in beforehand, the second becomes
 * Denied. For this read() parses the bytes twice, as a typed map and as a plain list of pairs.
 */
#include "permission_set_codec.h"

#include "arg_map.h"
#include "property_record_writer.h"

#include <QDebug>
#include <QVarLengthArray>

namespace permission_set_codec {

QByteArray write(std::span<const FieldRef<const PermissionState>> fields)
{
    // Each pair: Int16 key (3 bytes) and a ByteArray (5 bytes) holding one Int8 element (2 bytes).
    PropertyRecordWriter writer(int(fields.size()), 10 * qsizetype(fields.size()));
    for (const FieldRef<const PermissionState> &field : fields)
        writer.writeInt8(field.key, qint8(field.state->toInt()));
    return writer.toByteArray();
}

bool read(const QByteArray &bytes, std::span<const FieldRef<PermissionState>> fields)
{
    ArgMap map;
    if (!ArgMap::fromByteArray(bytes, &map)) {
        qCritical() << "ArgMap::fromByteArray failed";
        return false;
    }

    // The map answers only typed questions; which keys are present at all comes from the pairs themselves.
    QVarLengthArray<bool, 32> present(qsizetype(fields.size()), false);
    ArgList pairs;
    ArgList::fromByteArray(bytes, &pairs);
    // Keys sit at even positions; the i + 1 bound skips a last key that has no value after it.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        qint16 key = 0;
        if (!pairs.getInt16(i, &key))
            continue;
        for (size_t field = 0; field < fields.size(); ++field) {
            if (fields[field].key == key)
                present[qsizetype(field)] = true;
        }
    }

    for (size_t field = 0; field < fields.size(); ++field) {
        const qint16 key = fields[field].key;
        PermissionState &state = *fields[field].state;
        qint8 number = 0;
        // getInt8 fails for a missing key as well as for a value of another type; the present
        // flags tell the two apart below.
        if (map.getInt8(key, &number)) {
            if (PermissionState::isKnown(number)) {
                state = PermissionState(static_cast<PermissionState::Value>(number));
            } else {
                // The returned state is dropped, so the field becomes Denied whatever fromInt
                // makes of the number.
                PermissionState::fromInt(number); // logs the unexpected number
                state = PermissionState(PermissionState::Denied);
            }
        } else if (present[qsizetype(field)]) {
            qCritical() << "Unreadable permission under key" << key;
            state = PermissionState(PermissionState::Denied);
        }
    }
    // Damaged single fields still count as success; they show only as Denied and in the log.
    return true;
}

} // namespace permission_set_codec
