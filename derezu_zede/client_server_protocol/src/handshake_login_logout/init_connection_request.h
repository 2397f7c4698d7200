#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QByteArray>

namespace client_server_protocol {

// Joins a further connection to an existing user session, named by the id the login gave.
class InitConnectionRequest : public Request
{
#define InitConnectionRequest_FIELDS(F) F(QByteArray, userSessionId, {}, Hash)
    TESMAR_REQUEST_FIELDS(InitConnectionRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(InitConnectionRequest)
TESMAR_ERROR_RESPONSE(InitConnectionRequest, InitConnectionResponse)

} // namespace client_server_protocol
