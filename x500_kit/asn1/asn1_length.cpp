#include "asn1_length.h"

#include <QDebug>

Asn1Length::Asn1Length(quint32 length)
    : octets(length < 128 ? 0 : length < 256 ? 1 : length < 65536 ? 2 : 4)
    , value(length)
    , m_isNull(false)
{
}

QByteArray Asn1Length::toByteArray() const
{
    if (m_isNull)
        return QByteArray();
    if (octets == 0)
        return QByteArray(1, char(value));
    QByteArray bytes(1, char(0x80 | octets));
    for (int shift = (octets - 1) * 8; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
    return bytes;
}

Asn1Length Asn1Length::read(const char *data, qsizetype size, qsizetype *headerSize)
{
    if (size < 1)
        return Asn1Length();
    const quint8 first = quint8(data[0]);
    if (first < 0x80) {
        Asn1Length length(first);
        if (headerSize)
            *headerSize = 1;
        return length;
    }
    const int count = first & 0x7F;
    if (count < 1 || count > 4) {
        qCritical() << "Unsupported Length octets number:" << count;
        return Asn1Length();
    }
    if (size < 1 + count)
        return Asn1Length();
    quint32 value = 0;
    for (int i = 1; i <= count; ++i)
        value = (value << 8) | quint8(data[i]);
    if (value > 0x7FFFFFFFu) {
        qCritical() << "Unsupported Length value:" << value;
        return Asn1Length();
    }
    Asn1Length length;
    length.m_isNull = false;
    length.octets = quint8(count);
    length.value = value;
    if (headerSize)
        *headerSize = 1 + count;
    return length;
}

Asn1Length Asn1Length::fromByteArray(const QByteArray &bytes)
{
    return read(bytes.constData(), bytes.size(), nullptr);
}

Asn1Length Asn1Length::takeFromByteArray(QByteArray &bytes)
{
    qsizetype headerSize = 0;
    const Asn1Length length = read(bytes.constData(), bytes.size(), &headerSize);
    if (!length.isNull())
        bytes.remove(0, headerSize);
    return length;
}
