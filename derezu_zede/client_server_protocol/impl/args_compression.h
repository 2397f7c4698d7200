#pragma once

// The compressed form of message arguments, as Qt's qCompress writes it: the uncompressed length as 4 bytes
// big-endian, then a zlib stream made at the default level.

#include <QByteArray>

namespace client_server_protocol_impl {

class ArgsCompression
{
public:
    // Appends the compressed form of the bytes to out.
    static void appendCompressed(const QByteArray &bytes, QByteArray *out);

    // The bytes of a compressed form, or false (with one critical line) when the declared length exceeds
    // maxSize, the stream is damaged or cut short, or it inflates past maxSize; maxSize is at most the frame limit.
    static bool uncompress(const char *data, qsizetype size, qsizetype maxSize, QByteArray *out);
};

} // namespace client_server_protocol_impl
