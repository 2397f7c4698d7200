/*
 * Puts lists of message types and host-port pairs into argument elements, reads them back, and
 * renders bytes and number lists as debug text. Narrower lists are widened to qint64 so that one
 * formatter prints them all. Writing and printing message types share one conversion, so the debug
 * text shows the same numbers that travel.
 */
#include "message_wires.h"

#include "to_string_builder.h"

#include <algorithm>

namespace client_server_protocol {

namespace message_wires_impl {

QString hexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

template <typename T>
QString numbersText(const QList<T> &values)
{
    return ToStringBuilder::int64ListText(QList<qint64>(values.cbegin(), values.cend()));
}

QString listText(const QList<qint64> &values)
{
    return ToStringBuilder::int64ListText(values);
}

QString listText(const QList<qint16> &values)
{
    return numbersText(values);
}

QString listText(const QList<qint8> &values)
{
    return numbersText(values);
}

} // namespace message_wires_impl

namespace {

// The cast keeps 16 bits, so a number above 32767 turns negative: 40000 becomes -25536.
QList<qint16> typeNumbers(const QList<NetworkMessageType> &types)
{
    QList<qint16> numbers;
    numbers.reserve(types.size());
    for (NetworkMessageType type : types)
        numbers.append(static_cast<qint16>(type.toInt()));
    return numbers;
}

} // namespace

void MessageWire<QList<NetworkMessageType>>::write(ArgList &args, const QList<NetworkMessageType> &value)
{
    args.appendInt16List(typeNumbers(value));
}

QList<NetworkMessageType> MessageWire<QList<NetworkMessageType>>::read(ArgReader &reader)
{
    QList<qint16> numbers = reader.readInt16List();
    // Sorting must come first because std::unique drops only neighbouring repeats: {5, 3, 5}
    // becomes {3, 5, 5}, then {3, 5}.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    QList<NetworkMessageType> types;
    types.reserve(numbers.size());
    // Numbers outside the registry are kept: a newer peer may know types this server does not.
    for (qint16 number : numbers)
        types.append(NetworkMessageType(static_cast<NetworkMessageType::Value>(number)));
    return types;
}

QString MessageWire<QList<NetworkMessageType>>::text(const QList<NetworkMessageType> &value)
{
    return message_wires_impl::listText(typeNumbers(value));
}

void MessageWire<HostPort>::write(ArgList &args, const HostPort &value)
{
    args.appendString(value.host());
    args.appendUInt16(value.port());
}

HostPort MessageWire<HostPort>::read(ArgReader &reader)
{
    // Separate statements fix the reading order to match write; as constructor arguments, the two
    // reads could run in either order.
    const QString host = reader.readString();
    const quint16 port = reader.readUInt16();
    return HostPort(host, port);
}

} // namespace client_server_protocol
