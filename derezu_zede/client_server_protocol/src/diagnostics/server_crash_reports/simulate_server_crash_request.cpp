#include "simulate_server_crash_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// A missing kind must not turn into a crash of the handling thread (kind 0): it fails the request.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SimulateServerCrashRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SimulateServerCrashResponse)

} // namespace client_server_protocol
