#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Grants the users of the set control of the sender's shared screen in the room; an empty set withdraws the
// grant.
class SetRemoteControlEnabledRequest : public Request
{
#define SetRemoteControlEnabledRequest_FIELDS(F)                                                                       \
    F(qint64, roomId, {-1}, Value)                                                                                     \
    F(FlatSet<qint64>, enabledUserIds, {}, Value, Required, EnabledUserIdsWire)
    TESMAR_REQUEST_FIELDS(SetRemoteControlEnabledRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRemoteControlEnabledRequest)
TESMAR_ERROR_RESPONSE(SetRemoteControlEnabledRequest, SetRemoteControlEnabledResponse)

class SetRemoteControlEnabledResponse : public Response
{
#define SetRemoteControlEnabledResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetRemoteControlEnabledResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRemoteControlEnabledResponse)

} // namespace client_server_protocol
