#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the pages of a room's id-to-last-modified map, m_textMessagesPerPage entries each.
class TextMessagePagesRequest : public Request
{
public:
    static constexpr qint32 DefaultTextMessagesPerPage = 10;

#define TextMessagePagesRequest_FIELDS(F)                                                                              \
    F(qint64, roomId, {}, Value)                                                                                       \
    /* 10 when the client sent none; elements after it are ignored. */                                                 \
    F(qint32, textMessagesPerPage, {}, Value, Optional(DefaultTextMessagesPerPage))
    TESMAR_REQUEST_FIELDS(TextMessagePagesRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessagePagesRequest)

} // namespace client_server_protocol
