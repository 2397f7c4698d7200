#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the summary checksum of every room of the requesting user, its id-to-last-modified map cut into
// pages of m_textMessagesPerPage entries.
class TextMessageSummaryChecksumsRequest : public Request
{
public:
    static constexpr qint32 DefaultTextMessagesPerPage = 10;

#define TextMessageSummaryChecksumsRequest_FIELDS(F)                                                                   \
    /* 10 when the client sent none; elements after it are ignored. */                                                 \
    F(qint32, textMessagesPerPage, {}, Value, Optional(DefaultTextMessagesPerPage))
    TESMAR_REQUEST_FIELDS(TextMessageSummaryChecksumsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageSummaryChecksumsRequest)

} // namespace client_server_protocol
