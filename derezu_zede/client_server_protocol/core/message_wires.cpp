#include "message_wires.h"

#include <algorithm>

namespace client_server_protocol {

QString MessageReader::errorText() const
{
    if (!m_failed)
        return QString();
    return QStringLiteral("Cannot read ") + QLatin1String(m_failedType) + QStringLiteral(" by index ")
           + QString::number(m_failedIndex);
}

template <typename T>
T MessageReader::read(bool (ArgList::*getter)(qsizetype, T *) const, const char *typeName)
{
    T value{};
    if (hasError())
        return value;
    if (!(m_args.*getter)(m_position, &value)) {
        m_failed = true;
        m_failedType = typeName;
        m_failedIndex = m_position;
        return T{};
    }
    ++m_position;
    return value;
}

bool MessageReader::readBool()
{
    return read<bool>(&ArgList::getBool, "bool");
}

qint8 MessageReader::readInt8()
{
    return read<qint8>(&ArgList::getInt8, "qint8");
}

qint16 MessageReader::readInt16()
{
    return read<qint16>(&ArgList::getInt16, "qint16");
}

quint16 MessageReader::readUInt16()
{
    return read<quint16>(&ArgList::getUInt16, "quint16");
}

qint32 MessageReader::readInt32()
{
    return read<qint32>(&ArgList::getInt32, "qint32");
}

quint32 MessageReader::readUInt32()
{
    return read<quint32>(&ArgList::getUInt32, "quint32");
}

qint64 MessageReader::readInt64()
{
    return read<qint64>(&ArgList::getInt64, "qint64");
}

QString MessageReader::readString()
{
    return read<QString>(&ArgList::getString, "QString");
}

QStringList MessageReader::readStringList()
{
    return read<QStringList>(&ArgList::getStringList, "QStringList");
}

QByteArray MessageReader::readByteArray()
{
    return read<QByteArray>(&ArgList::getByteArray, "QByteArray");
}

QByteArrayView MessageReader::readByteArrayView()
{
    return read<QByteArrayView>(&ArgList::getByteArrayView, "QByteArray");
}

QList<qint8> MessageReader::readInt8List()
{
    return read<QList<qint8>>(&ArgList::getInt8List, "QList<qint8>");
}

QList<qint16> MessageReader::readInt16List()
{
    return read<QList<qint16>>(&ArgList::getInt16List, "QList<qint16>");
}

QList<qint64> MessageReader::readInt64List()
{
    return read<QList<qint64>>(&ArgList::getInt64List, "QList<qint64>");
}

namespace message_wires_impl {

QString hexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

template <typename T>
QString numbersText(const QList<T> &values)
{
    QString text;
    text.reserve(2 + 6 * values.size());
    text += QLatin1Char('{');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QString::number(values.at(i));
    }
    text += QLatin1Char('}');
    return text;
}

QString listText(const QList<qint64> &values)
{
    return numbersText(values);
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

void MessageWire<QList<NetworkMessageType>>::write(ArgList &args, const QList<NetworkMessageType> &value)
{
    QList<qint16> numbers;
    numbers.reserve(value.size());
    for (NetworkMessageType type : value)
        numbers.append(static_cast<qint16>(type.toInt()));
    args.appendInt16List(numbers);
}

QList<NetworkMessageType> MessageWire<QList<NetworkMessageType>>::read(MessageReader &reader)
{
    QList<qint16> numbers = reader.readInt16List();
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
    QList<qint16> numbers;
    numbers.reserve(value.size());
    for (NetworkMessageType type : value)
        numbers.append(static_cast<qint16>(type.toInt()));
    return message_wires_impl::listText(numbers);
}

void MessageWire<HostPort>::write(ArgList &args, const HostPort &value)
{
    args.appendString(value.host());
    args.appendUInt16(value.port());
}

HostPort MessageWire<HostPort>::read(MessageReader &reader)
{
    const QString host = reader.readString();
    const quint16 port = reader.readUInt16();
    return HostPort(host, port);
}

} // namespace client_server_protocol
