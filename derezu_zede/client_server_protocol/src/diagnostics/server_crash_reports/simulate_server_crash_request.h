#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Asks the server to crash, to test its crash reporting. The crash kind is required: a request without it, or
// with a kind of another element type, is refused rather than read as a crash of the handling thread.
class SimulateServerCrashRequest : public Request
{
public:
    // The kinds the handler knows; any other number crashes nothing and is answered.
    enum CrashThreadType : qint8 {
        CurrentThread = 0, // the thread that handles the request
        WorkerThread = 1,  // a worker thread started for it; the response is sent
    };

#define SimulateServerCrashRequest_FIELDS(F) F(qint8, crashThreadType, {}, Value)
    TESMAR_REQUEST_FIELDS(SimulateServerCrashRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SimulateServerCrashRequest)
TESMAR_ERROR_RESPONSE(SimulateServerCrashRequest, SimulateServerCrashResponse)

// Sent when the crash does not take the handling thread down; an error only when the request was refused.
class SimulateServerCrashResponse : public Response
{
#define SimulateServerCrashResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SimulateServerCrashResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SimulateServerCrashResponse)

} // namespace client_server_protocol
