/*
 * Pads a real ping's argument list to the wanted element count, deflates it with zlib and frames
 * it behind an 8-byte header.
 */
#include "wide_ping_frame.h"

#include "arg_list.h"
#include "data_frame.h"
#include "network_message_type.h"
#include "tcp_ping_request.h"

#include <QtEndian>

#include <zlib.h>

using client_server_protocol::NetworkMessageType;

QByteArray widePingFrame(quint32 requestId, qint64 sentUtcMillis, qsizetype elementCount)
{
    ArgList args = client_server_protocol::TcpPingRequest(requestId, sentUtcMillis, 0).toArgs();
    args.reserve(2 * (elementCount - args.size()), elementCount - args.size());
    // A count no larger than the ping's own arguments adds nothing.
    while (args.size() < elementCount)
        args.appendBool(true);
    const QByteArray plain = args.toByteArray();
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    QByteArray deflated(static_cast<qsizetype>(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(deflated.data()), &size, reinterpret_cast<const Bytef *>(plain.constData()),
              static_cast<uLong>(plain.size()), Z_BEST_COMPRESSION);
    // compress2 has replaced the capacity in size with the deflated length, so this cuts the
    // unused tail.
    deflated.resize(static_cast<qsizetype>(size));
    QByteArray payload(8, Qt::Uninitialized);
    // Two little-endian marks fill bytes 0 to 3; the length before deflating follows in bytes 4 to
    // 7.
    qToLittleEndian<quint16>(quint16(NetworkMessageType::NetworkMessageWithCompressedArgsDataMark), payload.data());
    qToLittleEndian<quint16>(quint16(NetworkMessageType::TcpPingRequest), payload.data() + 2);
    qToBigEndian<quint32>(static_cast<quint32>(plain.size()), payload.data() + 4);
    return DataFrame(payload + deflated).toByteArray();
}
