/*
 * Converts integers to little-endian bytes in a stack buffer and appends them, so the result does
 * not depend on the host's byte order: a qint16 of 0x0102 becomes 02 01.
 */
#include "byte_array_writer.h"

#include <QtEndian>

namespace {

template<typename T>
void appendLittleEndian(QByteArray *bytes, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian<T>(value, raw);
    bytes->append(raw, sizeof(T));
}

} // namespace

void ByteArrayWriter::appendInt8(QByteArray *bytes, qint8 value)
{
    bytes->append(static_cast<char>(value));
}

void ByteArrayWriter::appendInt16(QByteArray *bytes, qint16 value)
{
    appendLittleEndian(bytes, value);
}

void ByteArrayWriter::appendInt64(QByteArray *bytes, qint64 value)
{
    appendLittleEndian(bytes, value);
}
