#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for whole text messages by id; the answer holds those that lie in the requesting user's rooms.
class TextMessagesRequest : public Request
{
    // The debug text shows the ids by their count only.
#define TextMessagesRequest_FIELDS(F)                                                                                  \
    /* Ascending, without repeats. */                                                                                  \
    F(FlatSet<qint64>, textMessageIds, {}, Size, Required, PackedIdSetWire)
    TESMAR_REQUEST_FIELDS(TextMessagesRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessagesRequest)

} // namespace client_server_protocol
