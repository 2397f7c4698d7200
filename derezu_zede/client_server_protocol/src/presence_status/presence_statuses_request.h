#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the final presence statuses of the given users, or of every user the requester may see when it names
// none. The ids are kept in ascending order without repeats.
class PresenceStatusesRequest : public Request
{
#define PresenceStatusesRequest_FIELDS(F)                                                                              \
    /* Older clients send only the id, asking for everyone they may see. */                                            \
    F(FlatSet<qint64>, userIds, {}, Value, Optional({}))
    TESMAR_REQUEST_FIELDS(PresenceStatusesRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(PresenceStatusesRequest)

} // namespace client_server_protocol
