#pragma once

#include <QByteArray>
#include <QtGlobal>

// A read cursor over raw little-endian integers. The byte array must outlive the reader; it is never changed.
class ByteArrayReader
{
public:
    explicit ByteArrayReader(const QByteArray &bytes);
    ByteArrayReader(QByteArray &&) = delete; // the reader keeps a pointer: no temporaries

    qint64 bytesAvailable() const;

    bool readInt16(qint16 *value);
    bool readInt64(qint64 *value);
    quint16 takeUInt16();
    qint64 takeInt64();
    QByteArray readAll();

private:
    const QByteArray *m_bytes;
    qint64 m_position = 0;
};
