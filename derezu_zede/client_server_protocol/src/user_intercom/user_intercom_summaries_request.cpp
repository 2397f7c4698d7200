#include "user_intercom_summaries_request.h"

#include "message_fields.h"

namespace client_server_protocol {

UserIntercomSummariesRequest::UserIntercomSummariesRequest()
    : Request(NetworkMessageType::UserIntercomSummariesRequest)
{
}

UserIntercomSummariesRequest::UserIntercomSummariesRequest(quint32 requestId)
    : Request(NetworkMessageType::UserIntercomSummariesRequest, requestId)
{
}

auto UserIntercomSummariesRequest::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(UserIntercomSummariesRequest)

} // namespace client_server_protocol
