#pragma once

#include "peer_log_limiter.h"

namespace client_server_protocol_impl {

// Whether a line about a received payload that does not decode may be written: such lines concern the peer that
// sent the payload, and a peer that sends garbage must not fill the log (see PeerLogLimiter::Scope).
inline bool admitDecodingLine()
{
    return PeerLogLimiter::admitCurrentPeer("decoding");
}

} // namespace client_server_protocol_impl
