#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the final presence statuses of the given users, or of every user the requester may see when it names
// none. The ids are kept in ascending order without repeats.
class PresenceStatusesRequest : public Request
{
#define PresenceStatusesRequest_FIELDS(F) F(FlatSet<qint64>, userIds, {})
    TESMAR_REQUEST_FIELDS(PresenceStatusesRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(PresenceStatusesRequest)

} // namespace client_server_protocol
