#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the newest ping times of every session of the users who share a room with the requester.
class PingTimesRequest : public Request
{
#define PingTimesRequest_FIELDS(F)                                                                                     \
    /* How many of the newest times of each session are wanted; none for 0 or less. */                                 \
    F(qint32, maxPingTimesCount, {}, Value)
    TESMAR_REQUEST_FIELDS(PingTimesRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(PingTimesRequest)

} // namespace client_server_protocol
