#pragma once

// The byte forms around the encrypted part of a datagram. Both directions use argument lists of two ByteArray
// elements: from a client, (session id hash, cipher text) in the clear and (session id, message) inside the cipher
// text; to a client, only the cipher text of (session id, message).

#include <QByteArray>
#include <QByteArrayView>

namespace udp_datagram_processor_impl {

// The first two elements of bytes that form one valid argument list, both ByteArrays; further elements are
// ignored. The views point into the given bytes. Nothing is allocated and nothing is logged.
bool readTwoByteArrays(QByteArrayView bytes, QByteArrayView *first, QByteArrayView *second);

// The argument list of the two ByteArrays, written into out, whose capacity is kept between calls.
void writeTwoByteArrays(QByteArrayView first, QByteArrayView second, QByteArray *out);

} // namespace udp_datagram_processor_impl
