#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Searches the users whose login name or display name holds a phrase.
class SearchUserRequest : public Request
{
#define SearchUserRequest_FIELDS(F) F(QString, searchPhrase, {}, Value)
    TESMAR_REQUEST_FIELDS(SearchUserRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SearchUserRequest)

} // namespace client_server_protocol
