#pragma once

// The compressed form of message arguments, as Qt's qCompress writes it: the uncompressed length as 4 bytes
// big-endian, then a zlib stream made at the default level.

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace client_server_protocol_impl {

class ArgsCompression
{
public:
    // Appends the compressed form of the bytes to out.
    static void appendCompressed(const QByteArray &bytes, QByteArray *out);

    // The bytes of a compressed form, or false (with one critical line) when the declared length exceeds
    // maxSize, the stream is damaged or cut short, or it inflates past maxSize; maxSize is at most the frame limit.
    // onInflated, when given, is shown the bytes inflated so far each time they have doubled, from 256 KiB on;
    // when it returns false, inflating stops there and uncompress returns false without a line of its own.
    static bool uncompress(const char *data, qsizetype size, qsizetype maxSize, QByteArray *out,
                           const std::function<bool(QByteArrayView)> &onInflated = {});
};

} // namespace client_server_protocol_impl
