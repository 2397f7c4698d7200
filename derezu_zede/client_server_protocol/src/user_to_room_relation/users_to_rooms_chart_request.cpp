#include "users_to_rooms_chart_request.h"

#include "message_fields.h"

namespace client_server_protocol {

UsersToRoomsChartRequest::UsersToRoomsChartRequest()
    : Request(NetworkMessageType::UsersToRoomsChartRequest)
{
}

UsersToRoomsChartRequest::UsersToRoomsChartRequest(quint32 requestId, const QByteArray &slaveChartChecksum)
    : Request(NetworkMessageType::UsersToRoomsChartRequest, requestId)
    , m_slaveChartChecksum(slaveChartChecksum)
{
}

auto UsersToRoomsChartRequest::wireFields()
{
    using R = UsersToRoomsChartRequest;
    return messageFields(field<"m_slaveChartChecksum">(&R::m_slaveChartChecksum));
}

TESMAR_MESSAGE_CODEC(UsersToRoomsChartRequest)

} // namespace client_server_protocol
