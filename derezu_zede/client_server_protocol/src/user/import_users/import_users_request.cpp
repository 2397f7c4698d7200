#include "import_users_request.h"

#include "message_fields.h"
#include "user_list_wires.h"

namespace client_server_protocol {

ImportUsersRequest::ImportUsersRequest()
    : Request(NetworkMessageType::ImportUsersRequest)
{
}

ImportUsersRequest::ImportUsersRequest(quint32 requestId, const QList<UserToImport> &usersToImport)
    : Request(NetworkMessageType::ImportUsersRequest, requestId)
    , m_usersToImport(usersToImport)
{
}

auto ImportUsersRequest::wireFields()
{
    // The text names no request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_usersToImport.size()", UsersToImportWire>(&ImportUsersRequest::m_usersToImport));
}

TESMAR_MESSAGE_CODEC(ImportUsersRequest)

ImportUsersResponse::ImportUsersResponse()
    : Response(NetworkMessageType::ImportUsersResponse)
{
}

ImportUsersResponse::ImportUsersResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::ImportUsersResponse, requestId, error)
{
}

auto ImportUsersResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(ImportUsersResponse)

} // namespace client_server_protocol
