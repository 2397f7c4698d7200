/*
 * Picks the handler class for the request types that concern presence, push settings and session
 * settings. The switch goes by the type's value, and newRequestHandler() builds the chosen class
 * from the request. A type outside this group gives null.
 */
#include "request_handler_groups.h"

#include "request_handler_factories.h"

#include "network_message_type.h"
#include "request.h"

#include "presence_statuses/firebase_options_request_handler.h"
#include "presence_statuses/presence_statuses_request_handler.h"
#include "presence_statuses/session_setting_request_handlers.h"

using client_server_protocol::NetworkMessageType;

namespace network_message_processor_impl {

RequestHandler *createPresenceStatusesRequestHandler(const client_server_protocol::Request &request)
{
    switch (request.type().value()) {
    // A case label is what ties a message type to its handler here, so the label and the handler's
    // RequestType must name the same request. A new type of this group needs its own case, or it
    // ends in the default.
    case NetworkMessageType::SetPushNotificationEncryptionKeyRequest:
        return newRequestHandler<SetPushNotificationEncryptionKeyRequestHandler>(request);
    case NetworkMessageType::SetUserPushNotificationOptionsRequest:
        return newRequestHandler<SetUserPushNotificationOptionsRequestHandler>(request);
    case NetworkMessageType::SetIdleStateRequest:
        return newRequestHandler<SetIdleStateRequestHandler>(request);
    case NetworkMessageType::SetPresenceStatusRequest:
        return newRequestHandler<SetPresenceStatusRequestHandler>(request);
    case NetworkMessageType::SetClientDeviceTokenRequest:
        return newRequestHandler<SetClientDeviceTokenRequestHandler>(request);
    case NetworkMessageType::FirebaseOptionsRequest:
        return newRequestHandler<FirebaseOptionsRequestHandler>(request);
    case NetworkMessageType::PresenceStatusesRequest:
        return newRequestHandler<PresenceStatusesRequestHandler>(request);
    default:
        // Null says only that the type is not handled here, so a caller has to test the result
        // before using it.
        return nullptr;
    }
}

} // namespace network_message_processor_impl
