#include "firebase_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

FirebaseOptionsRequest::FirebaseOptionsRequest()
    : Request(NetworkMessageType::FirebaseOptionsRequest)
{
}

FirebaseOptionsRequest::FirebaseOptionsRequest(quint32 requestId)
    : Request(NetworkMessageType::FirebaseOptionsRequest, requestId)
{
}

auto FirebaseOptionsRequest::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(FirebaseOptionsRequest)

} // namespace client_server_protocol
