#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The id of the created text message, or an error with the id -1.
class CreateTextMessageResponse : public Response
{
public:
    // A refused or failed request: id -1.
    CreateTextMessageResponse(quint32 requestId, const ResponseError &error);

    // A created message, with the empty error.
    CreateTextMessageResponse(quint32 requestId, qint64 createdTextMessageId);

#define CreateTextMessageResponse_FIELDS(F) F(qint64, createdTextMessageId, {-1}, Value)
    TESMAR_RESPONSE_FIELDS(CreateTextMessageResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(CreateTextMessageResponse)

} // namespace client_server_protocol
