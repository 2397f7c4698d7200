#pragma once

// A value packed into a ByteArray by a serializer, decoded in place: the serializer reads a byte array that
// borrows the received list's buffer, so the element is not copied before it is parsed. Media frames arrive many
// times a second; this way their encoded data is copied once, out of the received list. Only for serializers that
// copy out what they keep (ArgReader reads and QByteArray::mid do), never keeping a reference to their input.
// Otherwise as SerializedWire: bool fromByteArray(const QByteArray &, T *), QByteArray toByteArray(const T &), and a
// value the serializer refuses fails the message.

#include "message_wires.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace client_server_protocol {

template <typename T, typename Serializer>
struct InPlaceSerializedWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const T &value) { args.appendByteArray(Serializer::toByteArray(value)); }
    static T read(ArgReader &reader)
    {
        const QByteArrayView view = reader.readByteArrayView();
        T value;
        // The received list outlives this call.
        if (!reader.hasError() && !Serializer::fromByteArray(QByteArray::fromRawData(view.data(), view.size()), &value))
            reader.refuse();
        return value;
    }
    static QString text(const T &value) { return value.toString(); }
};

} // namespace client_server_protocol
