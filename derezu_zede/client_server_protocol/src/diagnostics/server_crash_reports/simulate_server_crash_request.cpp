#include "simulate_server_crash_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SimulateServerCrashRequest::SimulateServerCrashRequest()
    : Request(NetworkMessageType::SimulateServerCrashRequest)
{
}

SimulateServerCrashRequest::SimulateServerCrashRequest(quint32 requestId, qint8 crashThreadType)
    : Request(NetworkMessageType::SimulateServerCrashRequest, requestId)
    , m_crashThreadType(crashThreadType)
{
}

auto SimulateServerCrashRequest::wireFields()
{
    // A missing kind must not turn into a crash of the handling thread (kind 0): it fails the request.
    return messageFields(field<"m_crashThreadType">(&SimulateServerCrashRequest::m_crashThreadType));
}

TESMAR_MESSAGE_CODEC(SimulateServerCrashRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SimulateServerCrashResponse)

} // namespace client_server_protocol
