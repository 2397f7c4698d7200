/*
 * Reads integers from a byte array by moving m_position past each one. With too few bytes left,
 * the read methods return false and leave cursor and output alone, while the take methods built on
 * them return 0, which looks the same as a stored zero.
 */
#include "byte_array_reader.h"

#include <QtEndian>

ByteArrayReader::ByteArrayReader(const QByteArray &bytes)
    : m_bytes(&bytes)
{
}

qint64 ByteArrayReader::bytesAvailable() const
{
    const qint64 available = m_bytes->size() - m_position;
    return available > 0 ? available : 0;
}

bool ByteArrayReader::readInt16(qint16 *value)
{
    if (bytesAvailable() < 2) {
        return false;
    }
    *value = qFromLittleEndian<qint16>(m_bytes->constData() + m_position);
    m_position += 2;
    return true;
}

bool ByteArrayReader::readInt64(qint64 *value)
{
    if (bytesAvailable() < 8) {
        return false;
    }
    *value = qFromLittleEndian<qint64>(m_bytes->constData() + m_position);
    m_position += 8;
    return true;
}

quint16 ByteArrayReader::takeUInt16()
{
    // Read as signed, then cast back: bytes FF FF give -1, returned as 65535.
    qint16 value = 0;
    return readInt16(&value) ? static_cast<quint16>(value) : 0;
}

qint64 ByteArrayReader::takeInt64()
{
    qint64 value = 0;
    return readInt64(&value) ? value : 0;
}

QByteArray ByteArrayReader::readAll()
{
    const qint64 available = bytesAvailable();
    if (available == 0) {
        m_position = m_bytes->size();
        return QByteArray();
    }
    QByteArray rest = m_bytes->sliced(m_position, available);
    m_position = m_bytes->size();
    return rest;
}
