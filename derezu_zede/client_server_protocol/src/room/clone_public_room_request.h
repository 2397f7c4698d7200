#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Creates a public room under a new name with the members of another public room.
class ClonePublicRoomRequest : public Request
{
#define ClonePublicRoomRequest_FIELDS(F)                                                                               \
    F(qint64, roomIdToBeCloned, {}, Value)                                                                             \
    F(QString, clonedRoomName, {}, Value)
    TESMAR_REQUEST_FIELDS(ClonePublicRoomRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(ClonePublicRoomRequest)

} // namespace client_server_protocol
