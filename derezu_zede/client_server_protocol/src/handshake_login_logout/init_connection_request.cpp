#include "init_connection_request.h"

#include "message_fields.h"

namespace client_server_protocol {

InitConnectionRequest::InitConnectionRequest()
    : Request(NetworkMessageType::InitConnectionRequest)
{
}

InitConnectionRequest::InitConnectionRequest(quint32 requestId, const QByteArray &userSessionId)
    : Request(NetworkMessageType::InitConnectionRequest, requestId)
    , m_userSessionId(userSessionId)
{
}

auto InitConnectionRequest::wireFields()
{
    // The session id is a credential: the text names the session by its hash.
    return messageFields(field<"m_userSessionId.hash()">(&InitConnectionRequest::m_userSessionId));
}

TESMAR_MESSAGE_CODEC(InitConnectionRequest)

} // namespace client_server_protocol
