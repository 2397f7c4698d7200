/*
 * Gives the test mail answer its codec without an error slot and decides which failure text
 * survives a later error.
 */
#include "send_test_email_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SendTestEmailResponse, WithoutErrorSlot())

QSharedPointer<Response> SendTestEmailResponse::withError(const ResponseError &error) const
{
    // A failure text already set wins, and the new error is dropped.
    if (!m_errorText.isEmpty())
        return QSharedPointer<Response>(new SendTestEmailResponse(*this));
    return QSharedPointer<Response>(new SendTestEmailResponse(requestId(), error.errorText()));
}

} // namespace client_server_protocol
