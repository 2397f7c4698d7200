#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QList>
#include <QMultiMap>

namespace client_server_protocol {

// The newest ping times, oldest first, of every session of the users who share a room with the requester, keyed
// by the session's user id (one user may have several sessions). No error slot on the wire.
class PingTimesResponse : public Response
{
public:
    // Keys ascending; under one key the most recently inserted list first.
    using PingTimesByKey = QMultiMap<qint64, QList<qint16>>;

#define PingTimesResponse_FIELDS(F) F(PingTimesByKey, pingTimes, {}, Value, Required, PingTimesPairsWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(PingTimesResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(PingTimesResponse)

} // namespace client_server_protocol
