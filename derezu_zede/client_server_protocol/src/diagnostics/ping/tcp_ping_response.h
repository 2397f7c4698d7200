#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Echoes the client's timestamp and adds the server's clock. It has no error slot on the wire: an error response
// reaches the client as a plain answer with both timestamps 0.
class TcpPingResponse : public Response
{
public:
    // The answer to a refused request: both timestamps 0; the error stays in memory only.
    TcpPingResponse(quint32 requestId, const ResponseError &error);

#define TcpPingResponse_FIELDS(F)                                                                                      \
    F(qint64, clientTimestampUtcInMillis, {}, Value)                                                                   \
    /* Older servers leave it out. */                                                                                  \
    F(qint64, serverTimestampUtcInMillis, {}, Value, Optional(0))
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(TcpPingResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(TcpPingResponse)

} // namespace client_server_protocol
