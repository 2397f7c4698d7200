#pragma once

#include "network_message_class.h"
#include "response.h"
#include "user_set.h"

namespace client_server_protocol {

// The stored users among those asked for. It carries no error: a lookup finds some users or none.
class UsersByUserIdsResponse : public Response
{
#define UsersByUserIdsResponse_FIELDS(F) F(UserSet, users, {}, Value, Required, UserSetWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(UsersByUserIdsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(UsersByUserIdsResponse)

} // namespace client_server_protocol
