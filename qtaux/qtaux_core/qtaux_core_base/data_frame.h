#pragma once

#include <QByteArray>
#include <QtGlobal>

class DataFrameBuffer;

// One framed message on a stream: the 8 bytes "VIZIREV:", the data length (int32), the checksum of the data
// (int32, h = h*31 + signed byte), then the data; integers little-endian.
class DataFrame
{
public:
    static constexpr char Signature[] = "VIZIREV:";
    static constexpr qsizetype SignatureSize = 8;
    static constexpr qsizetype HeaderSize = 16;
    // The largest data length every reader of the system accepts and every writer produces.
    static constexpr qint32 MaxDataLength = 8388608;
    // The most ArgList elements (nested lists' elements included) the arguments of one received frame may hold.
    // Bool elements of two bytes each would put over four million in MaxDataLength; a decoder's work and memory
    // are kept to what the frame's bytes are, whatever their shape.
    static constexpr qsizetype MaxElementCount = 1000000;

    DataFrame() = default; // the null frame: the absence of a frame
    explicit DataFrame(const QByteArray &data);

    bool isNull() const { return m_isNull; }
    const QByteArray &data() const { return m_data; }

    // The frame's bytes on the wire; empty (with a critical line) for data over MaxDataLength.
    QByteArray toByteArray() const;

    // Takes the first complete frame out of the receive buffer, or returns the null frame when there is none
    // yet or a frame was just dropped for its checksum; call again until the null frame comes back.
    // Bytes before a signature are dropped, a signature with a length outside [0, maxDataLength] is skipped,
    // and at most maxDataLength + HeaderSize bytes without any signature are kept.
    static DataFrame readFrom(DataFrameBuffer *buffer, qint32 maxDataLength);
    // The next complete frame, reading on past the frames dropped for their checksum; the null frame only when
    // no complete frame is left. Every reader of a framed stream takes its frames through this.
    static DataFrame readNextFrom(DataFrameBuffer *buffer, qint32 maxDataLength);

    static qint32 checksum(const char *data, qsizetype size);
    static qint32 checksum(const QByteArray &data) { return checksum(data.constData(), data.size()); }

private:
    struct ReadResult;
    static ReadResult read(const char *bytes, qsizetype size, qsizetype scanFrom, qint32 maxDataLength);

    bool m_isNull = true;
    QByteArray m_data;
};
