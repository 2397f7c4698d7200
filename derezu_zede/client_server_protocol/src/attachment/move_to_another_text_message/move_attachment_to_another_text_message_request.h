/*
 * Declares the request that moves an attachment to another text message, and its response. Each
 * class names its fields in a list macro, and the codecs are generated from those lists.
 */
#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Moves an attachment to another text message.
class MoveAttachmentToAnotherTextMessageRequest : public Request
{
// Both ids are qint64, so the compiler does not notice when they are swapped.
#define MoveAttachmentToAnotherTextMessageRequest_FIELDS(F)                                                            \
    F(qint64, attachmentIdToBeMoved, {}, Value)                                                                        \
    F(qint64, textMessageIdToMoveInto, {}, Value)
    TESMAR_REQUEST_FIELDS(MoveAttachmentToAnotherTextMessageRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(MoveAttachmentToAnotherTextMessageRequest)

// Confirms a move; the handler reports no failure.
class MoveAttachmentToAnotherTextMessageResponse : public Response
{
// The list is empty: the response has no fields of its own.
#define MoveAttachmentToAnotherTextMessageResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(MoveAttachmentToAnotherTextMessageResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(MoveAttachmentToAnotherTextMessageResponse)

} // namespace client_server_protocol
