#pragma once

#include "firebase_options.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The Firebase settings of the server's custom Android push options, or three empty strings when those are not
// in use. Carries no error on the wire.
class FirebaseOptionsResponse : public Response
{
#define FirebaseOptionsResponse_FIELDS(F) F(FirebaseOptions, firebaseOptions, {}, Text, Required, FirebaseOptionsWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(FirebaseOptionsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(FirebaseOptionsResponse)

} // namespace client_server_protocol
