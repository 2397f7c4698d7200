/*
 * Reads and writes argument lists of two ByteArrays, each stored as a tag byte, a little-endian
 * 32-bit length and the bytes. Reading hands out views into the input, and writing reuses the
 * caller's buffer.
 */
#include "udp_datagram_envelope.h"

#include "arg_list.h"
#include "arg_value_type.h"

#include <QtEndian>

#include <cstring>

namespace udp_datagram_processor_impl {

namespace {

constexpr qsizetype kElementHeaderSize = 5; // tag and 32-bit length

// The ByteArray element at the offset of a buffer whose elements were already validated.
bool readByteArrayAt(QByteArrayView bytes, qsizetype *offset, QByteArrayView *value)
{
    // The size test comes first, so the tag and length are read only when all five header bytes
    // are there.
    if (*offset + kElementHeaderSize > bytes.size()
        || static_cast<quint8>(bytes.at(*offset)) != ArgValueType::ByteArray)
        return false;
    const qint32 length = qFromLittleEndian<qint32>(bytes.data() + *offset + 1);
    const qsizetype start = *offset + kElementHeaderSize;
    // Comparing with the bytes left avoids adding an unchecked length to the offset.
    if (length < 0 || length > bytes.size() - start)
        return false;
    *value = bytes.sliced(start, length);
    *offset = start + length;
    return true;
}

void appendByteArray(QByteArrayView value, char *out)
{
    out[0] = static_cast<char>(ArgValueType::ByteArray);
    qToLittleEndian<qint32>(static_cast<qint32>(value.size()), out + 1);
    if (!value.isEmpty())
        memcpy(out + kElementHeaderSize, value.data(), static_cast<size_t>(value.size()));
}

} // namespace

bool readTwoByteArrays(QByteArrayView bytes, QByteArrayView *first, QByteArrayView *second)
{
    if (ArgList::elementCount(bytes) < 2)
        return false;
    qsizetype offset = 0;
    // The first read moves offset to the second element. On failure first may already be set, so
    // use the views only after true.
    return readByteArrayAt(bytes, &offset, first) && readByteArrayAt(bytes, &offset, second);
}

void writeTwoByteArrays(QByteArrayView first, QByteArrayView second, QByteArray *out)
{
    const qsizetype firstSize = kElementHeaderSize + first.size();
    // Values of 16 and 100 bytes need 21 + 105 = 126 bytes, the second element starting at 21.
    // Resizing may move the buffer, so neither input may point into out.
    out->resize(firstSize + kElementHeaderSize + second.size());
    appendByteArray(first, out->data());
    appendByteArray(second, out->data() + firstSize);
}

} // namespace udp_datagram_processor_impl
