/*
 * Builds the answer to a user search and lays out its wire fields by hand, as it has no error
 * slot.
 */
#include "search_user_response.h"

#include "message_fields.h"
#include "user_list_wires.h"

namespace client_server_protocol {

SearchUserResponse::SearchUserResponse()
    : Response(NetworkMessageType::SearchUserResponse)
{
}

// The base class takes an error all the same, so it gets an empty one.
SearchUserResponse::SearchUserResponse(quint32 requestId, const QList<User> &foundUsers)
    : Response(NetworkMessageType::SearchUserResponse, requestId, ResponseError())
    , m_foundUsers(foundUsers)
{
}

auto SearchUserResponse::wireFields()
{
    // The label prints how many users were found, not who they are.
    return messageFields(WithoutErrorSlot(),
                         field<"m_foundUsers.size()", UserListWire>(&SearchUserResponse::m_foundUsers));
}

TESMAR_MESSAGE_CODEC(SearchUserResponse)

} // namespace client_server_protocol
