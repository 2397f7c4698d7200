#pragma once

#include "network_message_class.h"
#include "ping_times.h"
#include "response.h"

#include <QByteArray>
#include <QMultiMap>

namespace client_server_protocol {

// The ping scores of the connected sessions of the users who share a room with the requester, keyed by the
// session's user id (one user may have several sessions). No error slot on the wire.
class PingScoresResponse : public Response
{
public:
    // Keys ascending; under one key the most recently inserted score first.
    using PingScores = QMultiMap<qint64, PingScore>;

    // The packed form: 12-byte little-endian records (8-byte key, 2-byte latency, 2-byte jitter) without header
    // or count, keys ascending and each key's scores in their stored order.
    static QByteArray pingScoresToByteArray(const PingScores &pingScores);

    // Reads whole records; a tail shorter than a record is dropped. Never fails.
    static PingScores pingScoresFromByteArray(const QByteArray &bytes);

#define PingScoresResponse_FIELDS(F) F(PingScores, pingScores, {}, Hidden, Required, PackedPingScoresWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(PingScoresResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(PingScoresResponse)

} // namespace client_server_protocol
