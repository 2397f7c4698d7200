/*
 * Declares the request that adds one user to a set of rooms and ties it to its error response.
 */
#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Makes a user a member of several public rooms at once.
class AddUserToPublicRoomsRequest : public Request
{
// The codec is generated from this list, so a change of order or type here changes the message for
// both client and server.
#define AddUserToPublicRoomsRequest_FIELDS(F)                                                                          \
    F(qint64, userId, {}, Value)                                                                                       \
    F(FlatSet<qint64>, roomIds, {}, Value)
    TESMAR_REQUEST_FIELDS(AddUserToPublicRoomsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(AddUserToPublicRoomsRequest)
TESMAR_ERROR_RESPONSE(AddUserToPublicRoomsRequest, AddUserToPublicRoomsResponse)

} // namespace client_server_protocol
