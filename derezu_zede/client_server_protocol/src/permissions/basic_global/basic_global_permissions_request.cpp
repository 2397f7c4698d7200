/*
 * Spells out the constructors and an empty wire field list for a request that adds no fields to
 * its base.
 */
#include "basic_global_permissions_request.h"

#include "message_fields.h"

namespace client_server_protocol {

BasicGlobalPermissionsRequest::BasicGlobalPermissionsRequest()
    : Request(NetworkMessageType::BasicGlobalPermissionsRequest)
{
}

BasicGlobalPermissionsRequest::BasicGlobalPermissionsRequest(quint32 requestId)
    : Request(NetworkMessageType::BasicGlobalPermissionsRequest, requestId)
{
}

// The return type is deduced, so this must be defined above any code that calls it.
auto BasicGlobalPermissionsRequest::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(BasicGlobalPermissionsRequest)

} // namespace client_server_protocol
