#pragma once

#include "attachment.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The created attachment record, or the null record when the text message does not exist or no record was created.
// Its error slot travels always empty: the outcome is the record alone.
class CreateAttachmentResponse : public Response
{
#define CreateAttachmentResponse_FIELDS(F) F(Attachment, attachment, {}, Text, Required, ErrorSlotAndAttachmentWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(CreateAttachmentResponse)

public:
    // The failure form: the null record, as every create not carried out is answered. The error stays on this
    // side (its slot travels empty), for the server's own callers to tell a failure from a refusal.
    CreateAttachmentResponse(quint32 requestId, const ResponseError &error)
        : Response(NetworkMessageType::CreateAttachmentResponse, requestId, error)
    {
    }
};

TESMAR_NETWORK_MESSAGE_CLASS(CreateAttachmentResponse)

} // namespace client_server_protocol
