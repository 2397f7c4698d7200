/*
 * Chooses the handler for requests about calls, nudges, the intercom, video frames and screen
 * sharing. The type value decides alone, and the handler is made from the request without any of
 * its work being done yet. The handler classes come from four headers under call/, so a new kind
 * of request needs its handler's header here as well as a case.
 */
#include "request_handler_groups.h"

#include "request_handler_factories.h"

#include "network_message_type.h"
#include "request.h"

#include "call/call_handlers.h"
#include "call/intercom_handlers.h"
#include "call/screen_sharing_handlers.h"
#include "call/video_frame_handlers.h"

using client_server_protocol::NetworkMessageType;

namespace network_message_processor_impl {

// Null says that the request belongs to another group or is unknown; the two cannot be told apart
// here, so that is for the caller to settle.
RequestHandler *createCallRequestHandler(const client_server_protocol::Request &request)
{
    switch (request.type().value()) {
    case NetworkMessageType::StartCallRequest:
        return newRequestHandler<StartCallRequestHandler>(request);
    case NetworkMessageType::AcceptCallRequest:
        return newRequestHandler<AcceptCallRequestHandler>(request);
    case NetworkMessageType::EndCallRequest:
        return newRequestHandler<EndCallRequestHandler>(request);
    case NetworkMessageType::SendNudgeRequest:
        return newRequestHandler<SendNudgeRequestHandler>(request);
    case NetworkMessageType::SetUserIntercomSummaryRequest:
        return newRequestHandler<SetUserIntercomSummaryRequestHandler>(request);
    case NetworkMessageType::UserIntercomSummariesRequest:
        return newRequestHandler<UserIntercomSummariesRequestHandler>(request);
    case NetworkMessageType::SetVoIPDeviceTokenRequest:
        return newRequestHandler<SetVoIPDeviceTokenRequestHandler>(request);
    case NetworkMessageType::TransmitSvcVideoFrameRequest:
        return newRequestHandler<TransmitSvcVideoFrameRequestHandler>(request);
    case NetworkMessageType::TransmitVideoFrameRequest:
        return newRequestHandler<TransmitVideoFrameRequestHandler>(request);
    case NetworkMessageType::SendScreenVideoFrameRequest:
        return newRequestHandler<SendScreenVideoFrameRequestHandler>(request);
    case NetworkMessageType::KeyFrameForScreenSharingRequiredRequest:
        return newRequestHandler<KeyFrameForScreenSharingRequiredRequestHandler>(request);
    case NetworkMessageType::SetRemoteControlEnabledRequest:
        return newRequestHandler<SetRemoteControlEnabledRequestHandler>(request);
    // This keeps the switch quiet about enumerators without a case, so a call request type that is
    // not listed ends here without a compiler's usual warning.
    default:
        return nullptr;
    }
}

} // namespace network_message_processor_impl
