#include "firebase_options_response.h"

#include "firebase_options_wire.h"
#include "message_fields.h"

namespace client_server_protocol {

FirebaseOptionsResponse::FirebaseOptionsResponse()
    : Response(NetworkMessageType::FirebaseOptionsResponse)
{
}

FirebaseOptionsResponse::FirebaseOptionsResponse(quint32 requestId, const FirebaseOptions &firebaseOptions)
    : Response(NetworkMessageType::FirebaseOptionsResponse, requestId, ResponseError())
    , m_firebaseOptions(firebaseOptions)
{
}

auto FirebaseOptionsResponse::wireFields()
{
    return messageFields(
        WithoutErrorSlot(),
        field<"m_firebaseOptions.toString()", FirebaseOptionsWire>(&FirebaseOptionsResponse::m_firebaseOptions));
}

TESMAR_MESSAGE_CODEC(FirebaseOptionsResponse)

} // namespace client_server_protocol
