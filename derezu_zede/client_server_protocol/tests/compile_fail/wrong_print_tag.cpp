// Must not build: a print tag that does not fit its field's type (an enumeration's name asked of a number). The
// test that builds it expects the field check's message, which names the class and the field.
#include "message_fields.h"
#include "network_message_class.h"

namespace compile_fail_check {

using namespace client_server_protocol;

// Borrows a real type's name: the kind macro names the message type after the class.
class TcpPingRequest : public Request
{
#define TcpPingRequest_FIELDS(F)                                                                                       \
    F(qint64, clientTimestampUtcInMillis, {}, Name)                                                                    \
    F(qint16, previousRoundTripTimeInMillis, {-1}, Value, Optional(-1))
    TESMAR_REQUEST_FIELDS(TcpPingRequest)
};

TESMAR_MESSAGE_CODEC_FROM_FIELDS(TcpPingRequest)

} // namespace compile_fail_check
