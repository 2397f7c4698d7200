#pragma once

// The bytes a broken or hostile client puts on a connection: a table of kinds, from bytes that are no frame at
// all to frames whose header lies about their length, whose checksum is wrong, or whose payload does not decode,
// and compressed payloads that inflate to far more than they take on the wire.

#include <QByteArray>

#include <random>

enum class GarbageKind {
    RandomBytes,      // no frame signature anywhere
    NegativeLength,   // a signature with length -1
    HugeLength,       // a signature with length 2^31 - 1
    OverLimitLength,  // a signature with one byte more than any frame may carry
    WrongChecksum,    // a whole frame whose checksum does not match its data
    RandomPayload,    // a sound frame around random bytes
    TruncatedArgs,    // a known request type followed by arguments cut short
    ServerOnlyType,   // a message only the server sends (an event)
    CompressedGarbage, // the compressed mark around bytes that are no deflate stream
    CompressedBomb,   // the compressed mark around a few KiB that inflate to the frame limit
    Count
};

const char *garbageKindName(GarbageKind kind);

// The bytes of one burst of the kind.
QByteArray garbageBytes(GarbageKind kind, std::mt19937 &random);

// A frame whose header carries the given length and checksum whatever the data is.
QByteArray rawFrame(qint32 length, qint32 checksum, const QByteArray &data);
// Random bytes that hold no frame signature.
QByteArray randomBytes(int size, std::mt19937 &random);
