#include "set_remote_control_enabled_request.h"

#include "enabled_user_ids_wire.h"
#include "message_fields.h"

namespace client_server_protocol {

SetRemoteControlEnabledRequest::SetRemoteControlEnabledRequest()
    : Request(NetworkMessageType::SetRemoteControlEnabledRequest)
{
}

SetRemoteControlEnabledRequest::SetRemoteControlEnabledRequest(quint32 requestId, qint64 roomId,
                                                               const FlatSet<qint64> &enabledUserIds)
    : Request(NetworkMessageType::SetRemoteControlEnabledRequest, requestId)
    , m_roomId(roomId)
    , m_enabledUserIds(enabledUserIds)
{
}

auto SetRemoteControlEnabledRequest::wireFields()
{
    return messageFields(
        MessageForm{.nullLabel = "isNull()"}, field<"m_roomId">(&SetRemoteControlEnabledRequest::m_roomId),
        field<"m_enabledUserIds", EnabledUserIdsWire>(&SetRemoteControlEnabledRequest::m_enabledUserIds));
}

TESMAR_MESSAGE_CODEC(SetRemoteControlEnabledRequest)

SetRemoteControlEnabledResponse::SetRemoteControlEnabledResponse()
    : Response(NetworkMessageType::SetRemoteControlEnabledResponse)
{
}

SetRemoteControlEnabledResponse::SetRemoteControlEnabledResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetRemoteControlEnabledResponse, requestId, error)
{
}

auto SetRemoteControlEnabledResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetRemoteControlEnabledResponse)

} // namespace client_server_protocol
