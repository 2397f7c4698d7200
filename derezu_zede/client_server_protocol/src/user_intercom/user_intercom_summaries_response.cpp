#include "user_intercom_summaries_response.h"

#include "message_fields.h"
#include "user_intercom_summary_wire.h"

namespace client_server_protocol {

UserIntercomSummariesResponse::UserIntercomSummariesResponse()
    : Response(NetworkMessageType::UserIntercomSummariesResponse)
{
}

UserIntercomSummariesResponse::UserIntercomSummariesResponse(quint32 requestId,
                                                             const QList<UserIntercomSummary> &userIntercomSummaries)
    : Response(NetworkMessageType::UserIntercomSummariesResponse, requestId, ResponseError())
    , m_userIntercomSummaries(userIntercomSummaries)
{
}

auto UserIntercomSummariesResponse::wireFields()
{
    return messageFields(WithoutErrorSlot(),
                         field<"m_userIntercomSummaries", UserIntercomSummaryListWire>(
                             &UserIntercomSummariesResponse::m_userIntercomSummaries));
}

TESMAR_MESSAGE_CODEC(UserIntercomSummariesResponse)

} // namespace client_server_protocol
