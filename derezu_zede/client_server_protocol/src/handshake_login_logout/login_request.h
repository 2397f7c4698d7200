#pragma once

#include "client_type.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// A login with user name and password, from a client or built by the web API.
class LoginRequest : public Request
{
#define LoginRequest_FIELDS(F)                                                                                         \
    F(QString, userName, {}, Value)                                                                                    \
    /* Travels, never printed. */                                                                                      \
    F(QString, password, {}, Hidden)                                                                                   \
    /* Older clients leave out the client type and token (together; a lone fourth element is ignored), and */          \
    /* the signing flag. */                                                                                            \
    F(ClientType, clientType, {ClientType::Unknown}, Name, OptionalWithNext(ClientType::Unknown))                      \
    /* The device's push notification token; empty for none. */                                                        \
    F(QString, clientDeviceToken, {}, Length, Optional(QString()))                                                     \
    F(bool, isClientSignedByProductionCertificate, {}, Value, Optional(true))
    TESMAR_REQUEST_FIELDS(LoginRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(LoginRequest)
TESMAR_ERROR_RESPONSE(LoginRequest, LoginResponse)

} // namespace client_server_protocol
