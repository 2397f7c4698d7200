#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QByteArray>

namespace client_server_protocol {

// Asks for the requester's users-to-rooms chart unless the client's copy is current.
class UsersToRoomsChartRequest : public Request
{
#define UsersToRoomsChartRequest_FIELDS(F)                                                                             \
    /* The checksum of the client's copy; empty asks for the whole chart. */                                           \
    F(QByteArray, slaveChartChecksum, {}, Value)
    TESMAR_REQUEST_FIELDS(UsersToRoomsChartRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(UsersToRoomsChartRequest)

} // namespace client_server_protocol
