#include "set_user_intercom_summary_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetUserIntercomSummaryRequest::SetUserIntercomSummaryRequest()
    : Request(NetworkMessageType::SetUserIntercomSummaryRequest)
{
}

SetUserIntercomSummaryRequest::SetUserIntercomSummaryRequest(quint32 requestId, const FlatSet<qint64> &listenInRoomIds,
                                                             const FlatSet<qint64> &talkToRoomIds,
                                                             const FlatSet<qint64> &watchVideoInRoomIds,
                                                             const FlatSet<qint64> &streamVideoToRoomIds)
    : Request(NetworkMessageType::SetUserIntercomSummaryRequest, requestId)
    , m_listenInRoomIds(listenInRoomIds)
    , m_talkToRoomIds(talkToRoomIds)
    , m_watchVideoInRoomIds(watchVideoInRoomIds)
    , m_streamVideoToRoomIds(streamVideoToRoomIds)
{
}

auto SetUserIntercomSummaryRequest::wireFields()
{
    return messageFields(field<"m_listenInRoomIds">(&SetUserIntercomSummaryRequest::m_listenInRoomIds),
                         field<"m_talkToRoomIds">(&SetUserIntercomSummaryRequest::m_talkToRoomIds),
                         field<"m_watchVideoInRoomIds">(&SetUserIntercomSummaryRequest::m_watchVideoInRoomIds),
                         field<"m_streamVideoToRoomIds">(&SetUserIntercomSummaryRequest::m_streamVideoToRoomIds));
}

TESMAR_MESSAGE_CODEC(SetUserIntercomSummaryRequest)

SetUserIntercomSummaryResponse::SetUserIntercomSummaryResponse()
    : Response(NetworkMessageType::SetUserIntercomSummaryResponse)
{
}

SetUserIntercomSummaryResponse::SetUserIntercomSummaryResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetUserIntercomSummaryResponse, requestId, error)
{
}

auto SetUserIntercomSummaryResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetUserIntercomSummaryResponse)

} // namespace client_server_protocol
