#include "import_users_request.h"

#include "message_fields.h"
#include "user_list_wires.h"

namespace client_server_protocol {

auto ImportUsersRequest::wireFields()
{
    // The text names no request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_usersToImport.size()", UsersToImportWire>(&ImportUsersRequest::m_usersToImport));
}

TESMAR_MESSAGE_CODEC(ImportUsersRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(ImportUsersResponse)

} // namespace client_server_protocol
