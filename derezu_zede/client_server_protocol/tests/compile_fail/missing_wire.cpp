// Must not build: a field whose type has no wire, printed by the usual tag. The test that builds it expects the field
// check's message, which names the class and the field, and no other (not that the print tag does not fit).
#include "message_fields.h"
#include "network_message_class.h"

namespace compile_fail_check {

using namespace client_server_protocol;

// A type that no wire carries.
struct Unwired {
    int value = 0;
};

// Borrows a real type's name: the kind macro names the message type after the class.
class TcpPingRequest : public Request
{
#define TcpPingRequest_FIELDS(F)                                                                                       \
    F(qint64, clientTimestampUtcInMillis, {}, Value)                                                                   \
    F(Unwired, unwired, {}, Value)
    TESMAR_REQUEST_FIELDS(TcpPingRequest)
};

TESMAR_MESSAGE_CODEC_FROM_FIELDS(TcpPingRequest)

} // namespace compile_fail_check
