#include "login_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto LoginRequest::wireFields()
{
    // Older clients leave out the client type and token (together), and the signing flag; a lone fourth element is
    // ignored. The password is never printed, the device token only by its length.
    return messageFields(
        field<"m_userName">(&LoginRequest::m_userName), field<"">(&LoginRequest::m_password),
        whenAllPresent(field<"m_clientType.name()">(&LoginRequest::m_clientType).orElse(ClientType::Unknown),
                       field<"m_clientDeviceToken.length()">(&LoginRequest::m_clientDeviceToken).orElse(QString())),
        whenAllPresent(
            field<"m_isClientSignedByProductionCertificate">(&LoginRequest::m_isClientSignedByProductionCertificate)
                .orElse(true)));
}

TESMAR_MESSAGE_CODEC(LoginRequest)

} // namespace client_server_protocol
