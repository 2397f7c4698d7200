#pragma once

#include "network_message_class.h"
#include "presence_status.h"
#include "response.h"

#include <QMap>

namespace client_server_protocol {

// The final presence statuses by user id. It carries no error on the wire.
class PresenceStatusesResponse : public Response
{
public:
    using PresenceStatuses = QMap<qint64, PresenceStatus>;

#define PresenceStatusesResponse_FIELDS(F)                                                                             \
    F(PresenceStatuses, presenceStatuses, {}, Value, Required, PresenceStatusMapWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(PresenceStatusesResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(PresenceStatusesResponse)

} // namespace client_server_protocol
