#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the accounts of a set of users.
class UsersByUserIdsRequest : public Request
{
#define UsersByUserIdsRequest_FIELDS(F) F(FlatSet<qint64>, userIds, {}, Value)
    TESMAR_REQUEST_FIELDS(UsersByUserIdsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(UsersByUserIdsRequest)

} // namespace client_server_protocol
