#pragma once

#include "attachment.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The created attachment record, or the null record when the text message does not exist or no record was created.
// Its error slot travels always empty: the outcome is the record alone.
class CreateAttachmentResponse : public Response
{
public:
    CreateAttachmentResponse(); // the null response
    CreateAttachmentResponse(quint32 requestId, const Attachment &attachment);

    const Attachment &attachment() const { return m_attachment; }

    static CreateAttachmentResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    Attachment m_attachment;
};

TESMAR_NETWORK_MESSAGE_CLASS(CreateAttachmentResponse)

} // namespace client_server_protocol
