#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "user_properties.h"

namespace client_server_protocol {

// A whole profile record for an account, of which request handling takes only the profile fields
// (names, job, contacts, addresses), never the permissions or the account flags.
class SetUserProfileFieldsRequest : public Request
{
#define SetUserProfileFieldsRequest_FIELDS(F)                                                                          \
    F(qint64, userId, {}, Value)                                                                                       \
    F(UserProperties, userProfileFields, {}, Value, Required, PackedWire<UserProperties>)
    TESMAR_REQUEST_FIELDS(SetUserProfileFieldsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserProfileFieldsRequest)
TESMAR_ERROR_RESPONSE(SetUserProfileFieldsRequest, SetUserProfileFieldsResponse)

// Confirms a profile change; an error when it was refused.
class SetUserProfileFieldsResponse : public Response
{
#define SetUserProfileFieldsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetUserProfileFieldsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserProfileFieldsResponse)

} // namespace client_server_protocol
