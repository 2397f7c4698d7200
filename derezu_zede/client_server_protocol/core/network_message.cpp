/*
 * Converts messages to payload bytes and back. A payload opens with a little-endian 16-bit type
 * number followed by the argument bytes; a compressed one opens with a mark, then the real type,
 * then the compressed arguments. Decoding checks this header, inflates the arguments or shares
 * them in place, parses them under an element limit, and passes type and list to
 * NetworkMessageDispatch. A payload refused on the way yields nullptr.
 */
#include "network_message.h"

#include "args_compression.h"
#include "data_frame.h"
#include "decoding_log.h"
#include "network_message_dispatch.h"

#include <QDebug>
#include <QtEndian>

#include <cstring>

using client_server_protocol_impl::ArgsCompression;
using client_server_protocol_impl::NetworkMessageDispatch;

namespace client_server_protocol {

namespace {

// Bytes in one type number: arguments start at byte 2 of a plain payload and at byte 4 of a
// compressed one.
constexpr qsizetype kTypeSize = 2;

// The bytes of payload from offset on, sharing payload's buffer instead of copying it: argument bytes of a
// large message (attachment chunks, pictures) are parsed in place. The suffix keeps the buffer's terminating
// zero, so it is an ordinary QByteArray in every respect.
QByteArray sharedSuffix(const QByteArray &payload, qsizetype offset)
{
    // Copying takes another reference to the buffer, and only the copied pointer and size are
    // moved, so payload itself stays unchanged. For 10 bytes and offset 2, the result views the
    // last 8. The offset must not exceed the payload's size, or the size would go negative.
    QByteArray shared = payload;
    QByteArray::DataPointer suffix = shared.data_ptr();
    suffix.ptr += offset;
    suffix.size -= offset;
    return QByteArray(std::move(suffix));
}

} // namespace

NetworkMessage::NetworkMessage(NetworkMessageType type, bool isNull)
    : m_type(type)
    , m_isNull(isNull)
{
}

NetworkMessage::~NetworkMessage() = default;

bool NetworkMessage::isRequest() const
{
    return false;
}

bool NetworkMessage::isResponse() const
{
    return false;
}

QByteArray NetworkMessage::toByteArray(bool allowCompression) const
{
    const QByteArray args = toArgs().toByteArray();
    QByteArray payload;
    // All three conditions must hold; arguments of exactly CompressionThreshold bytes still go out
    // plain.
    if (allowCompression && m_type.isCompressible() && args.size() > CompressionThreshold) {
        // Room for the mark in bytes 0-1 and the real type in bytes 2-3; the compressed arguments
        // are appended behind them.
        payload.resize(2 * kTypeSize);
        qToLittleEndian<quint16>(NetworkMessageType::NetworkMessageWithCompressedArgsDataMark, payload.data());
        qToLittleEndian<quint16>(static_cast<quint16>(m_type.toInt()), payload.data() + kTypeSize);
        ArgsCompression::appendCompressed(args, &payload);
        return payload;
    }
    payload.resize(kTypeSize + args.size());
    qToLittleEndian<quint16>(static_cast<quint16>(m_type.toInt()), payload.data());
    if (!args.isEmpty())
        std::memcpy(payload.data() + kTypeSize, args.constData(), static_cast<size_t>(args.size()));
    return payload;
}

NetworkMessage *NetworkMessage::createFromByteArray(const QByteArray &payload)
{
    // Without an explicit limit, inflated arguments are capped at the data length of a frame.
    return createFromByteArray(payload, DataFrame::MaxDataLength);
}

NetworkMessage *NetworkMessage::createFromByteArray(const QByteArray &payload, qsizetype maxInflatedArgsSize)
{
    const char *bytes = payload.constData();
    const qsizetype size = payload.size();
    // Must precede the first read, which takes two bytes unconditionally.
    if (size < kTypeSize) {
        // The admission check governs only the log line; the payload is refused either way.
        if (client_server_protocol_impl::admitDecodingLine())
            qCritical() << "Cannot read quint16 from serializedNetworkMessage";
        return nullptr;
    }
    quint16 typeValue = qFromLittleEndian<quint16>(bytes);
    qsizetype offset = kTypeSize;
    const bool compressed = typeValue == NetworkMessageType::NetworkMessageWithCompressedArgsDataMark;
    if (compressed) {
        // A mark needs a second number after it: 3 bytes are refused here, while 4 pass with an
        // empty compressed part.
        if (size < 2 * kTypeSize) {
            if (client_server_protocol_impl::admitDecodingLine())
                qCritical() << "Cannot read quint16 from serializedNetworkMessage";
            return nullptr;
        }
        typeValue = qFromLittleEndian<quint16>(bytes + kTypeSize);
        offset += kTypeSize;
    }

    const NetworkMessageType type = NetworkMessageType::fromInt(typeValue);
    if (type == NetworkMessageType::Unknown) {
        if (client_server_protocol_impl::admitDecodingLine())
            qCritical() << "Unexpected typeValue=" << typeValue;
        return nullptr;
    }
    // Reached only when the number after a mark is the mark again, since a leading mark was
    // already replaced by the number following it. This keeps compression from nesting.
    if (type == NetworkMessageType::NetworkMessageWithCompressedArgsDataMark) {
        if (client_server_protocol_impl::admitDecodingLine())
            qCritical() << "NetworkMessageWithCompressedArgsDataMark is unexpected";
        return nullptr;
    }

    // A frame of two-byte elements would hold millions; refused past the frame's count like any malformed list.
    // Compressed ones are walked as they inflate, and refused once the count is passed, without the rest.
    ArgList::CountedParse parse(DataFrame::MaxElementCount);
    // Shared by the refusal during inflation and the one after the final parse, so both log the
    // same line.
    const auto refuseArgs = [] {
        if (client_server_protocol_impl::admitDecodingLine())
            qCritical() << "Cannot create args";
        return nullptr;
    };
    QByteArray argBytes;
    if (compressed) {
        // Tells a stop requested by the element walk from a failure of the inflation itself; only
        // the former is logged here as refused arguments.
        bool isRefusedInflating = false;
        // The callback walks the inflated bytes as they arrive, and its false result asks for
        // inflation to stop.
        const bool isInflated = ArgsCompression::uncompress(bytes + offset, size - offset, maxInflatedArgsSize,
                                                            &argBytes, [&](QByteArrayView inflated) {
                                                                isRefusedInflating = !parse.walkArrived(inflated);
                                                                return !isRefusedInflating;
                                                            });
        if (isRefusedInflating)
            return refuseArgs();
        if (!isInflated)
            return nullptr;
    } else {
        argBytes = sharedSuffix(payload, offset);
    }

    ArgList args;
    // Both paths end here: plain arguments get their whole parse now, while compressed ones
    // complete the walk begun during inflation on the same parse object.
    if (!parse.finish(argBytes, &args))
        return refuseArgs();
    return NetworkMessageDispatch::decode(type, args);
}

NetworkMessage *NetworkMessage::clone() const
{
    // Neither this value nor the mark below passes decoding as a message type, so both are refused
    // before dispatch and callers must expect nullptr.
    if (m_type == NetworkMessageType::Unknown) {
        qCritical() << "Unknown is unexpected";
        return nullptr;
    }
    if (m_type == NetworkMessageType::NetworkMessageWithCompressedArgsDataMark) {
        qCritical() << "NetworkMessageWithCompressedArgsDataMark is unexpected";
        return nullptr;
    }
    return NetworkMessageDispatch::clone(*this);
}

} // namespace client_server_protocol
