/*
 * Carries a new status for one account to the server and the outcome back. Each message's field
 * list is a macro that the class body expands into its members, so a list has to be defined ahead
 * of the line that uses it.
 */
#pragma once

#include "entity_enumerations.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets an account's status.
class SetUserStatusRequest : public Request
{
// A request built without a status holds Active, and the debug text shows the status by name.
#define SetUserStatusRequest_FIELDS(F)                                                                                 \
    F(qint64, userId, {}, Value)                                                                                       \
    F(UserStatus, userStatus, {UserStatus(UserStatus::Active)}, Name)
    TESMAR_REQUEST_FIELDS(SetUserStatusRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserStatusRequest)
TESMAR_ERROR_RESPONSE(SetUserStatusRequest, SetUserStatusResponse)

// Confirms a status change; an error when it was refused.
class SetUserStatusResponse : public Response
{
#define SetUserStatusResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetUserStatusResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserStatusResponse)

} // namespace client_server_protocol
