#pragma once

#include "network_message_class.h"
#include "response.h"
#include "user.h"

#include <QList>

namespace client_server_protocol {

// The users a search found, nearest match first. It carries no error: a search finds some users or none.
class SearchUserResponse : public Response
{
#define SearchUserResponse_FIELDS(F)                                                                                   \
    /* In the order of the search, as received. */                                                                     \
    F(QList<User>, foundUsers, {}, Size, Required, UserListWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(SearchUserResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SearchUserResponse)

} // namespace client_server_protocol
