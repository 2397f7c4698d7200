/*
 * Declares the request that renames an account, with one field list that also feeds the codec.
 */
#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Gives an account a new login name.
class SetUserNameRequest : public Request
{
// Both peers must agree on this order, as the codec is generated from the list.
#define SetUserNameRequest_FIELDS(F)                                                                                   \
    F(qint64, userId, {}, Value)                                                                                       \
    F(QString, userName, {}, Value)
    TESMAR_REQUEST_FIELDS(SetUserNameRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserNameRequest)

} // namespace client_server_protocol
