#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QString>

namespace client_server_protocol {

// Records the requesting user's reaction to a text message, a short Unicode text; an empty text takes the
// user's reaction back.
class SetTextMessageUserReactionRequest : public Request
{
#define SetTextMessageUserReactionRequest_FIELDS(F)                                                                    \
    F(qint64, textMessageId, {-1}, Value)                                                                              \
    F(QString, reactionUnicodeText, {}, Value)
    TESMAR_REQUEST_FIELDS(SetTextMessageUserReactionRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTextMessageUserReactionRequest)
TESMAR_ERROR_RESPONSE(SetTextMessageUserReactionRequest, SetTextMessageUserReactionResponse)

// Confirms a reaction; an error when the request was refused or the message is unknown.
class SetTextMessageUserReactionResponse : public Response
{
#define SetTextMessageUserReactionResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetTextMessageUserReactionResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTextMessageUserReactionResponse)

} // namespace client_server_protocol
