/*
 * Turns raw numbers into message types and types into names, all from one lookup table that is
 * built at compile time from the registry list. fromInt and name share registryName, so a number
 * is accepted exactly when it has a name. isCompressible and allTypes need no lookup: one is a
 * fixed switch, the other a set filled on first use.
 */
#include "network_message_type.h"

#include "decoding_log.h"

#include <QDebug>

#include <array>

namespace client_server_protocol {

namespace {

// Names by number for every number up to the last message type; numbers without a type hold null.
constexpr std::array<const char *, NetworkMessageType::MaxMessageTypeValue + 1> kNamesByValue = [] {
    std::array<const char *, NetworkMessageType::MaxMessageTypeValue + 1> names{};
// The bound keeps the compression mark, 0x7F00 (32512), from being written past the 426 entries.
#define TESMAR_NAME_ENTRY(name, number)                                                                              \
    if (number <= NetworkMessageType::MaxMessageTypeValue)                                                           \
        names[number] = #name;
    TESMAR_NETWORK_MESSAGE_TYPES(TESMAR_NAME_ENTRY)
#undef TESMAR_NAME_ENTRY
    return names;
}();

// The name of a registry value, or null for a number outside the registry.
const char *registryName(int value)
{
    if (value >= 0 && value <= NetworkMessageType::MaxMessageTypeValue)
        return kNamesByValue[static_cast<size_t>(value)];
    // The mark lies outside the table, so it is matched by hand; fromInt therefore accepts it like
    // a message type.
    if (value == NetworkMessageType::NetworkMessageWithCompressedArgsDataMark)
        return "NetworkMessageWithCompressedArgsDataMark";
    return nullptr;
}

} // namespace

NetworkMessageType NetworkMessageType::fromInt(int value)
{
    // The check runs on the full int before narrowing to 16 bits: 65537 is refused here, while the
    // bare cast would make it 1, HandshakeRequest.
    if (!registryName(value)) {
        // The line appears only if admitDecodingLine() allows it; the result is Unknown either
        // way.
        if (client_server_protocol_impl::admitDecodingLine())
            qCritical() << "Unexpected value:" << value;
        return NetworkMessageType(Unknown);
    }
    return NetworkMessageType(static_cast<Value>(value));
}

QString NetworkMessageType::name() const
{
    if (const char *text = registryName(m_value))
        return QString::fromLatin1(text);
    qCritical() << "Unexpected m_value:" << m_value;
    return QString::number(m_value);
}

bool NetworkMessageType::isCompressible() const
{
    switch (m_value) {
    case UserPictureResponse:
    case CameraSnapshotBroadcast:
    case UserPictureChangedEvent:
    case TransmitAudioFrameCommand:
    case AudioFrameEvent:
    case TransmitSvcVideoFrameRequest:
    case SvcVideoFrameEvent:
    case SetUserPictureRequest:
    case UserThumbnailsResponse:
    case SendScreenVideoFrameRequest:
    case ScreenVideoFrameEvent:
    case TransmitVideoFrameRequest:
    case VideoFrameEvent:
    case TransmitOpusFrameCommand:
    case OpusFrameEvent:
        return false;
    // A newly registered type lands here and counts as compressible until it is listed above.
    default:
        return true;
    }
}

const FlatSet<NetworkMessageType> &NetworkMessageType::allTypes()
{
    // A function-local static: built once, safely even when several threads ask first at the same time.
    static const FlatSet<NetworkMessageType> types = [] {
        QList<NetworkMessageType> values;
#define TESMAR_LIST_ENTRY(name, number) values.append(NetworkMessageType(name));
        TESMAR_NETWORK_MESSAGE_TYPES(TESMAR_LIST_ENTRY)
#undef TESMAR_LIST_ENTRY
        return FlatSet<NetworkMessageType>(values);
    }();
    return types;
}

} // namespace client_server_protocol
