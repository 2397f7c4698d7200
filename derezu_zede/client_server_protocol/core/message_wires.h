#pragma once

// How the members of message classes travel: one wire type per member type, each with
//   elementCount            the elements it takes in the list
//   write(ArgList &, v)     appends them
//   read(ArgReader &)       reads them (a failed or refused read leaves the reader failed; the value is then unused)
//   text(v)                 the value's debug text under a plain label
// MessageWire<T> is the wire of a member type; a field can name another one (a record packed by a serializer,
// a map, an id list kept sorted). Group-specific wires follow the same shape in the source of their class.

#include "arg_list.h"
#include "arg_reader.h"
#include "flat_set.h"
#include "host_port.h"
#include "network_message_type.h"
#include "value_enum.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <type_traits>

namespace client_server_protocol {

namespace message_wires_impl {
QString hexText(const QByteArray &bytes);
QString listText(const QList<qint64> &values);
QString listText(const QList<qint16> &values);
QString listText(const QList<qint8> &values);
} // namespace message_wires_impl

template <typename T, typename Enable = void>
struct MessageWire;

#define TESMAR_SCALAR_MESSAGE_WIRE(T, Name)                                                                            \
    template <>                                                                                                        \
    struct MessageWire<T> {                                                                                            \
        static constexpr int elementCount = 1;                                                                         \
        static void write(ArgList &args, T value) { args.append##Name(value); }                                        \
        static T read(ArgReader &reader) { return reader.read##Name(); }                                               \
        static QString text(T value) { return QString::number(value); }                                                \
    };
TESMAR_SCALAR_MESSAGE_WIRE(qint8, Int8)
TESMAR_SCALAR_MESSAGE_WIRE(qint16, Int16)
TESMAR_SCALAR_MESSAGE_WIRE(quint16, UInt16)
TESMAR_SCALAR_MESSAGE_WIRE(qint32, Int32)
TESMAR_SCALAR_MESSAGE_WIRE(quint32, UInt32)
TESMAR_SCALAR_MESSAGE_WIRE(qint64, Int64)
#undef TESMAR_SCALAR_MESSAGE_WIRE

template <>
struct MessageWire<bool> {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, bool value) { args.appendBool(value); }
    static bool read(ArgReader &reader) { return reader.readBool(); }
    static QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
};

template <>
struct MessageWire<QString> {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const QString &value) { args.appendString(value); }
    static QString read(ArgReader &reader) { return reader.readString(); }
    static QString text(const QString &value) { return value; }
};

// Printed under a plain label as the texts joined by ", " in braces; most classes print only the count.
template <>
struct MessageWire<QStringList> {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const QStringList &value) { args.appendStringList(value); }
    static QStringList read(ArgReader &reader) { return reader.readStringList(); }
    static QString text(const QStringList &value)
    {
        return QLatin1Char('{') + value.join(QLatin1String(", ")) + QLatin1Char('}');
    }
};

template <>
struct MessageWire<QByteArray> {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const QByteArray &value) { args.appendByteArray(value); }
    static QByteArray read(ArgReader &reader) { return reader.readByteArray(); }
    static QString text(const QByteArray &value) { return message_wires_impl::hexText(value); }
};

template <>
struct MessageWire<QList<qint64>> {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const QList<qint64> &value) { args.appendInt64List(value); }
    static QList<qint64> read(ArgReader &reader) { return reader.readInt64List(); }
    static QString text(const QList<qint64> &value) { return message_wires_impl::listText(value); }
};

template <>
struct MessageWire<QList<qint16>> {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const QList<qint16> &value) { args.appendInt16List(value); }
    static QList<qint16> read(ArgReader &reader) { return reader.readInt16List(); }
    static QString text(const QList<qint16> &value) { return message_wires_impl::listText(value); }
};

template <>
struct MessageWire<QList<qint8>> {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const QList<qint8> &value) { args.appendInt8List(value); }
    static QList<qint8> read(ArgReader &reader) { return reader.readInt8List(); }
    static QString text(const QList<qint8> &value) { return message_wires_impl::listText(value); }
};

// A set of ids travels as an Int64List; a received list is sorted ascending and cleared of repeats.
template <>
struct MessageWire<FlatSet<qint64>> {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const FlatSet<qint64> &value) { args.appendInt64List(value.values()); }
    static FlatSet<qint64> read(ArgReader &reader) { return FlatSet<qint64>(reader.readInt64List()); }
    static QString text(const FlatSet<qint64> &value) { return message_wires_impl::listText(value.values()); }
};

// A list of message types travels as an Int16List; a received list is sorted ascending (as signed numbers) and
// cleared of repeats.
template <>
struct MessageWire<QList<NetworkMessageType>> {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const QList<NetworkMessageType> &value);
    static QList<NetworkMessageType> read(ArgReader &reader);
    static QString text(const QList<NetworkMessageType> &value);
};

// A host and port travel as a String and a UInt16. The host and port a peer sent are kept as they are (a value
// that is not null, even when empty); a null value is written as an empty host and port 0.
template <>
struct MessageWire<HostPort> {
    static constexpr int elementCount = 2;
    static void write(ArgList &args, const HostPort &value);
    static HostPort read(ArgReader &reader);
    static QString text(const HostPort &value) { return value.toString(); }
};

// An enumeration value class travels as its number in the width it is stored with (Int8, Int16 or Int32).
// A received number outside the class's table is refused: a stray number must never turn into some real value
// (a status that suspends an account, a state that skips a check).
template <typename E>
struct MessageWire<E, std::enable_if_t<std::is_same_v<decltype(E::isKnown(0)), bool> && std::is_class_v<E>>> {
    using Storage = std::underlying_type_t<typename E::Value>;
    static constexpr int elementCount = 1;
    static void write(ArgList &args, E value)
    {
        MessageWire<Storage>::write(args, static_cast<Storage>(value.toInt()));
    }
    static E read(ArgReader &reader)
    {
        const Storage number = MessageWire<Storage>::read(reader);
        if (reader.hasError())
            return E();
        if (!E::isKnown(number)) {
            reader.refuse();
            return E();
        }
        return E(static_cast<typename E::Value>(number));
    }
    static QString text(E value) { return QString::number(value.toInt()); }
};

// A record packed into a ByteArray by its own toByteArray and static fromByteArray. Bytes that do not decode give
// what fromByteArray gives (its default or null record, which it logs); the message stays valid.
template <typename T>
struct PackedWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const T &value) { args.appendByteArray(value.toByteArray()); }
    static T read(ArgReader &reader)
    {
        const QByteArray bytes = reader.readByteArray();
        return reader.hasError() ? T() : T::fromByteArray(bytes);
    }
    static QString text(const T &value) { return value.toString(); }
};

// As PackedWire, but a record that decodes as null fails the message: a request must not carry a null record
// that its handler would store.
template <typename T>
struct StrictPackedWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const T &value) { args.appendByteArray(value.toByteArray()); }
    static T read(ArgReader &reader)
    {
        const QByteArray bytes = reader.readByteArray();
        if (reader.hasError())
            return T();
        T value = T::fromByteArray(bytes);
        if (value.isNull())
            reader.refuse();
        return value;
    }
    static QString text(const T &value) { return value.toString(); }
};

// Reads the next ByteArray element and decodes it with decode(const QByteArray &, T *) without copying it first:
// the byte array handed to decode borrows the received list's buffer, which outlives the read. Large lists, pictures
// and media frames are thus copied once, out of the received list. Only for decoders that copy out what they keep
// (ArgList and ArgReader reads do), never keeping their input. A value that decode refuses fails the reader.
template <typename T, typename Decode>
T readSerializedInPlace(ArgReader &reader, Decode decode)
{
    const QByteArrayView view = reader.readByteArrayView();
    T value;
    if (!reader.hasError() && !decode(QByteArray::fromRawData(view.data(), view.size()), &value))
        reader.refuse();
    return value;
}

// A value packed into a ByteArray by a serializer: bool fromByteArray(const QByteArray &, T *) and
// QByteArray toByteArray(const T &), decoded in place (readSerializedInPlace). A value the serializer refuses fails
// the message.
template <typename T, typename Serializer>
struct SerializedWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const T &value) { args.appendByteArray(Serializer::toByteArray(value)); }
    static T read(ArgReader &reader)
    {
        return readSerializedInPlace<T>(
            reader, [](const QByteArray &bytes, T *value) { return Serializer::fromByteArray(bytes, value); });
    }
    static QString text(const T &value) { return value.toString(); }
};

// A field followed by an element that every sender writes as an empty ByteArray and no receiver reads: it is
// passed over unchecked, whatever its type, and only a later field's read needs it to be there.
template <typename Wire>
struct FollowedByUnusedElement {
    static constexpr int elementCount = Wire::elementCount + 1;
    template <typename T>
    static void write(ArgList &args, const T &value)
    {
        Wire::write(args, value);
        args.appendByteArray(QByteArray());
    }
    static auto read(ArgReader &reader)
    {
        auto value = Wire::read(reader);
        reader.skip(1);
        return value;
    }
    template <typename T>
    static QString text(const T &value)
    {
        return Wire::text(value);
    }
};

} // namespace client_server_protocol
