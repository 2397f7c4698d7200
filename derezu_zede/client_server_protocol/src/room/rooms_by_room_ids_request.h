#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for rooms by their ids, with the memberships of those rooms.
class RoomsByRoomIdsRequest : public Request
{
#define RoomsByRoomIdsRequest_FIELDS(F) F(FlatSet<qint64>, roomIds, {}, Value)
    TESMAR_REQUEST_FIELDS(RoomsByRoomIdsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(RoomsByRoomIdsRequest)

} // namespace client_server_protocol
