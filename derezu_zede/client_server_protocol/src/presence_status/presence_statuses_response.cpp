#include "presence_statuses_response.h"

#include "message_fields.h"
#include "presence_status_map_wire.h"

namespace client_server_protocol {

PresenceStatusesResponse::PresenceStatusesResponse()
    : Response(NetworkMessageType::PresenceStatusesResponse)
{
}

PresenceStatusesResponse::PresenceStatusesResponse(quint32 requestId,
                                                   const QMap<qint64, PresenceStatus> &presenceStatuses)
    : Response(NetworkMessageType::PresenceStatusesResponse, requestId, ResponseError())
    , m_presenceStatuses(presenceStatuses)
{
}

auto PresenceStatusesResponse::wireFields()
{
    return messageFields(
        WithoutErrorSlot(),
        field<"m_presenceStatuses", PresenceStatusMapWire>(&PresenceStatusesResponse::m_presenceStatuses));
}

TESMAR_MESSAGE_CODEC(PresenceStatusesResponse)

} // namespace client_server_protocol
