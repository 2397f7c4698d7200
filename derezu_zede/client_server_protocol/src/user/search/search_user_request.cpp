#include "search_user_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SearchUserRequest::SearchUserRequest()
    : Request(NetworkMessageType::SearchUserRequest)
{
}

SearchUserRequest::SearchUserRequest(quint32 requestId, const QString &searchPhrase)
    : Request(NetworkMessageType::SearchUserRequest, requestId)
    , m_searchPhrase(searchPhrase)
{
}

auto SearchUserRequest::wireFields()
{
    // The text names no request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_searchPhrase">(&SearchUserRequest::m_searchPhrase));
}

TESMAR_MESSAGE_CODEC(SearchUserRequest)

} // namespace client_server_protocol
