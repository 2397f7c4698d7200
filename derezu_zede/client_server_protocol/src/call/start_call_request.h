#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Starts a call in a room and names the users to ring.
class StartCallRequest : public Request
{
#define StartCallRequest_FIELDS(F)                                                                                     \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(FlatSet<qint64>, calleeUserIds, {}, Value)
    TESMAR_REQUEST_FIELDS(StartCallRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(StartCallRequest)

} // namespace client_server_protocol
