#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the intercom summaries of the users the session shares rooms with.
class UserIntercomSummariesRequest : public Request
{
#define UserIntercomSummariesRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(UserIntercomSummariesRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserIntercomSummariesRequest)

} // namespace client_server_protocol
