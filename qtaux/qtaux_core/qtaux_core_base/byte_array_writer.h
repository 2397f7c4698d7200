#pragma once

#include <QByteArray>
#include <QtGlobal>

// Appends the raw little-endian bytes of an integer: no tag, no length.
class ByteArrayWriter
{
public:
    static void appendInt8(QByteArray *bytes, qint8 value);
    static void appendInt16(QByteArray *bytes, qint16 value);
    static void appendInt64(QByteArray *bytes, qint64 value);

    static void appendInt8(QByteArray &bytes, qint8 value) { appendInt8(&bytes, value); }
    static void appendInt16(QByteArray &bytes, qint16 value) { appendInt16(&bytes, value); }
    static void appendInt64(QByteArray &bytes, qint64 value) { appendInt64(&bytes, value); }
};
