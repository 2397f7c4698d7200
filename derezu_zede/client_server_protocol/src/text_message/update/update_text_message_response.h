#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The id of the updated text message, or an error (among them an unknown message) with the id -1.
class UpdateTextMessageResponse : public Response
{
public:
    // A refused or failed request: id -1.
    UpdateTextMessageResponse(quint32 requestId, const ResponseError &error);

    // An updated message, with the empty error.
    UpdateTextMessageResponse(quint32 requestId, qint64 updatedTextMessageId);

#define UpdateTextMessageResponse_FIELDS(F) F(qint64, updatedTextMessageId, {-1}, Value)
    TESMAR_RESPONSE_FIELDS(UpdateTextMessageResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(UpdateTextMessageResponse)

} // namespace client_server_protocol
