#include "permission_set_codec.h"

#include "arg_map.h"
#include "property_record_writer.h"

#include <QDebug>
#include <QVarLengthArray>

namespace permission_set_codec {

QByteArray write(std::span<const PermissionState> states)
{
    // Each pair: Int16 key (3 bytes) and a ByteArray (5 bytes) holding one Int8 element (2 bytes).
    PropertyRecordWriter writer(int(states.size()), 10 * qsizetype(states.size()));
    for (size_t i = 0; i < states.size(); ++i)
        writer.writeInt8(qint16(i + 1), qint8(states[i].toInt()));
    return writer.toByteArray();
}

bool read(const QByteArray &bytes, std::span<PermissionState> states)
{
    ArgMap map;
    if (!ArgMap::fromByteArray(bytes, &map)) {
        qCritical() << "ArgMap::fromByteArray failed";
        return false;
    }

    // The map answers only typed questions; which keys are present at all comes from the pairs themselves.
    QVarLengthArray<bool, 32> present(qsizetype(states.size()), false);
    ArgList pairs;
    ArgList::fromByteArray(bytes, &pairs);
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        qint16 key = 0;
        if (pairs.getInt16(i, &key) && key >= 1 && key <= qsizetype(states.size()))
            present[key - 1] = true;
    }

    for (size_t i = 0; i < states.size(); ++i) {
        const qint16 key = qint16(i + 1);
        qint8 number = 0;
        if (map.getInt8(key, &number)) {
            if (PermissionState::isKnown(number)) {
                states[i] = PermissionState(static_cast<PermissionState::Value>(number));
            } else {
                PermissionState::fromInt(number); // logs the unexpected number
                states[i] = PermissionState(PermissionState::Denied);
            }
        } else if (present[i]) {
            qCritical() << "Unreadable permission under key" << key;
            states[i] = PermissionState(PermissionState::Denied);
        }
    }
    return true;
}

} // namespace permission_set_codec
