#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "user_to_import.h"

#include <QList>

namespace client_server_protocol {

// Creates accounts in one go, each with the rooms it joins.
class ImportUsersRequest : public Request
{
    // The debug text shows the number of records only: they hold passwords.
#define ImportUsersRequest_FIELDS(F) F(QList<UserToImport>, usersToImport, {}, Size, Required, UsersToImportWire)
    TESMAR_REQUEST_FIELDS(ImportUsersRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(ImportUsersRequest)

// Confirms an import. Records that could not be imported are logged by the server, not reported here.
class ImportUsersResponse : public Response
{
#define ImportUsersResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(ImportUsersResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(ImportUsersResponse)

} // namespace client_server_protocol
