#include "udp_datagram_freshness.h"

#include "network_message.h"
#include "transmit_audio_frame_command.h"
#include "transmit_opus_frame_command.h"
#include "udp_ping_request.h"

using namespace client_server_protocol;

namespace {

enum Kind { Ping, OpusFrame, OldAudioFrame };

} // namespace

std::optional<UdpDatagramFreshness::Mark> UdpDatagramFreshness::markOf(const NetworkMessage &message)
{
    // Compared as plain numbers, without wrapping: a counter that wraps within a key's hour (an RTP timestamp
    // that started near its top) only stops moving the address until a ping does, and a client pings from its
    // own counter, which starts at 1 in each process.
    switch (message.type().value()) {
    case NetworkMessageType::UdpPingRequest:
        return Mark{Ping, qint64(static_cast<const UdpPingRequest &>(message).requestId())};
    case NetworkMessageType::TransmitOpusFrameCommand:
        return Mark{OpusFrame,
                    qint64(static_cast<const TransmitOpusFrameCommand &>(message).audioFrame().rtpTimestamp())};
    case NetworkMessageType::TransmitAudioFrameCommand:
        return Mark{OldAudioFrame,
                    static_cast<const TransmitAudioFrameCommand &>(message).audioFrame().timestampUtcMillis()};
    default:
        return std::nullopt;
    }
}

bool UdpDatagramFreshness::isNewer(const Mark &mark) const
{
    const std::optional<qint64> &newest = m_newest.at(size_t(mark.kind));
    return !newest || mark.value > *newest;
}

void UdpDatagramFreshness::accept(const Mark &mark)
{
    std::optional<qint64> &newest = m_newest.at(size_t(mark.kind));
    if (!newest || mark.value > *newest)
        newest = mark.value;
}
