/*
 * Builds the byte bursts that a frame reader, a checksum test, an argument decoder and a
 * decompressor each have to turn down. garbageBytes() picks a recipe by kind: typed() or
 * compressedPayload() lays out the payload, then DataFrame wraps it soundly or rawFrame() gives it
 * a header that lies. Sizes and contents come from the caller's generator, so the same generator
 * state yields the same burst.
 */
#include "misbehaving_garbage.h"

#include "data_frame.h"
#include "network_message_type.h"
#include "tcp_ping_request.h"

#include <QtEndian>

using client_server_protocol::NetworkMessageType;

namespace {

// Puts the two-byte little-endian type in front of the arguments, the place where a reader of the
// payload looks first.
QByteArray typed(quint16 type, const QByteArray &rest)
{
    QByteArray payload(2, Qt::Uninitialized);
    qToLittleEndian<quint16>(type, payload.data());
    return payload + rest;
}

// The mark takes the place of the type and the real type follows it, so the compressed arguments
// begin at byte 4 instead of byte 2.
QByteArray compressedPayload(quint16 type, const QByteArray &compressed)
{
    QByteArray payload(4, Qt::Uninitialized);
    qToLittleEndian<quint16>(NetworkMessageType::NetworkMessageWithCompressedArgsDataMark, payload.data());
    qToLittleEndian<quint16>(type, payload.data() + 2);
    return payload + compressed;
}

} // namespace

const char *garbageKindName(GarbageKind kind)
{
    switch (kind) {
    case GarbageKind::RandomBytes: return "random bytes";
    case GarbageKind::NegativeLength: return "length -1";
    case GarbageKind::HugeLength: return "length 2^31-1";
    case GarbageKind::OverLimitLength: return "length over the limit";
    case GarbageKind::WrongChecksum: return "wrong checksum";
    case GarbageKind::RandomPayload: return "random payload";
    case GarbageKind::TruncatedArgs: return "truncated arguments";
    case GarbageKind::ServerOnlyType: return "event from a client";
    case GarbageKind::CompressedGarbage: return "compressed garbage";
    case GarbageKind::CompressedBomb: return "compressed 8 MiB";
    case GarbageKind::Count: break;
    }
    return "?";
}

// Neither number is compared with data, which is what lets the callers announce a length or
// checksum that does not fit. The length goes to offset 8 and the checksum to offset 12, both
// little-endian.
QByteArray rawFrame(qint32 length, qint32 checksum, const QByteArray &data)
{
    QByteArray bytes(DataFrame::HeaderSize, Qt::Uninitialized);
    std::copy(DataFrame::Signature, DataFrame::Signature + DataFrame::SignatureSize, bytes.data());
    qToLittleEndian<qint32>(length, bytes.data() + 8);
    qToLittleEndian<qint32>(checksum, bytes.data() + 12);
    return bytes + data;
}

QByteArray randomBytes(int size, std::mt19937 &random)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random() & 0xff);
    // Random bytes hold the signature with a negligible chance; a client that means none makes sure.
    for (qsizetype at = bytes.indexOf(DataFrame::Signature); at >= 0; at = bytes.indexOf(DataFrame::Signature))
        bytes[at] = 'x';
    return bytes;
}

QByteArray garbageBytes(GarbageKind kind, std::mt19937 &random)
{
    std::uniform_int_distribution<int> sizes(16, 4096);
    switch (kind) {
    case GarbageKind::RandomBytes:
        return randomBytes(sizes(random), random);
    case GarbageKind::NegativeLength:
        return rawFrame(-1, 0, randomBytes(64, random));
    case GarbageKind::HugeLength:
        // The largest qint32: a reader that adds a header size to it in 32 bits overflows.
        return rawFrame(0x7fffffff, 0, randomBytes(64, random));
    case GarbageKind::OverLimitLength:
        return rawFrame(DataFrame::MaxDataLength + 1, 0, randomBytes(64, random));
    case GarbageKind::WrongChecksum: {
        const QByteArray data = typed(NetworkMessageType::TcpPingRequest, randomBytes(sizes(random), random));
        // An XOR with a non-zero constant changes any value, so this checksum cannot match by
        // luck. Type and length are right, which leaves the checksum as the only reason to refuse
        // the frame.
        return rawFrame(qint32(data.size()), DataFrame::checksum(data) ^ 0x5a5a, data);
    }
    case GarbageKind::RandomPayload:
        return DataFrame(randomBytes(sizes(random), random)).toByteArray();
    case GarbageKind::TruncatedArgs: {
        // The arguments of a real request, cut in the middle.
        const QByteArray whole = client_server_protocol::TcpPingRequest(1, 1, 1).toByteArray(false);
        // Keeps the two type bytes and at least one byte of arguments, so the type is still
        // recognised: a payload of 20 bytes is cut to 10, one of 5 to 3.
        const QByteArray cut = whole.left(std::max<qsizetype>(3, whole.size() / 2));
        QByteArray createText = typed(NetworkMessageType::CreateTextMessageRequest, randomBytes(7, random));
        return DataFrame(cut).toByteArray() + DataFrame(createText).toByteArray();
    }
    case GarbageKind::ServerOnlyType:
        return DataFrame(typed(NetworkMessageType::TextMessageCreatedEvent, randomBytes(sizes(random), random)))
            .toByteArray();
    case GarbageKind::CompressedGarbage: {
        // A declared length, then bytes that are no deflate stream.
        QByteArray stream(4, Qt::Uninitialized);
        // Announces 1,048,576 bytes in the big-endian prefix that qUncompress expects, with at
        // most 4096 random bytes behind it.
        qToBigEndian<quint32>(1 << 20, stream.data());
        return DataFrame(compressedPayload(NetworkMessageType::TcpPingRequest,
                                           stream + randomBytes(sizes(random), random)))
            .toByteArray();
    }
    case GarbageKind::CompressedBomb: {
        // qCompress writes the big-endian length and a zlib stream: the form the compressed mark carries.
        static const QByteArray bomb = qCompress(QByteArray(DataFrame::MaxDataLength - 64, '\0'), 9);
        // The static array is compressed once per process and then shared by later calls. It
        // inflates to 64 bytes less than MaxDataLength.
        return DataFrame(compressedPayload(NetworkMessageType::TcpPingRequest, bomb)).toByteArray();
    }
    case GarbageKind::Count:
        break;
    }
    return QByteArray();
}
