#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QString>

namespace client_server_protocol {

// The outcome of a test mail: an empty error text when it went out, otherwise why not. The error travels in
// the text alone; the response's error slot is never sent and stays empty.
class SendTestEmailResponse : public Response
{
#define SendTestEmailResponse_FIELDS(F) F(QString, errorText, {}, Value)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(SendTestEmailResponse)

public:
    // A mail that did not go out stays what it was; one answered as sent says the failure in its text.
    QSharedPointer<Response> withError(const ResponseError &error) const override;
};

TESMAR_NETWORK_MESSAGE_CLASS(SendTestEmailResponse)

} // namespace client_server_protocol
