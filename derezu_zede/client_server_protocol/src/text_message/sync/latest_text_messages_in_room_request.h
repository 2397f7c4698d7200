#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the newest text messages of a room whose id is greater than a bound, at most a limit of them.
class LatestTextMessagesInRoomRequest : public Request
{
#define LatestTextMessagesInRoomRequest_FIELDS(F)                                                                      \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, greaterThanTextMessageId, {}, Value)                                                                     \
    F(qint32, maxTextMessagesLimit, {}, Value)
    TESMAR_REQUEST_FIELDS(LatestTextMessagesInRoomRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(LatestTextMessagesInRoomRequest)

} // namespace client_server_protocol
