#include "request_handler_groups.h"

#include "request_handler_factories.h"
#include "text_message/create_text_message_request_handler.h"
#include "text_message/delete_text_message_request_handler.h"
#include "text_message/set_text_messages_read_timestamps_request_handler.h"
#include "text_message/sync/text_message_bundle_request_handler.h"
#include "text_message/sync/text_message_pages_request_handler.h"
#include "text_message/sync/text_message_sync_request_handlers.h"
#include "text_message/sync/text_messages_request_handlers.h"
#include "text_message/text_message_property_setter_handlers.h"
#include "text_message/update_text_message_request_handler.h"

#include "network_message_type.h"
#include "request.h"

namespace network_message_processor_impl {

RequestHandler *createTextMessageRequestHandler(const client_server_protocol::Request &request)
{
    using client_server_protocol::NetworkMessageType;
    switch (request.type().value()) {
    case NetworkMessageType::CreateTextMessageRequest:
        return newRequestHandler<CreateTextMessageRequestHandler>(request);
    case NetworkMessageType::UpdateTextMessageRequest:
        return newRequestHandler<UpdateTextMessageRequestHandler>(request);
    case NetworkMessageType::DeleteTextMessageRequest:
        return newRequestHandler<DeleteTextMessageRequestHandler>(request);
    case NetworkMessageType::SetTextMessageTypeRequest:
        return newRequestHandler<SetTextMessageTypeRequestHandler>(request);
    case NetworkMessageType::SetTextMessagePriorityRequest:
        return newRequestHandler<SetTextMessagePriorityRequestHandler>(request);
    case NetworkMessageType::SetIssueTypeRequest:
        return newRequestHandler<SetIssueTypeRequestHandler>(request);
    case NetworkMessageType::SetIssueStatusRequest:
        return newRequestHandler<SetIssueStatusRequestHandler>(request);
    case NetworkMessageType::SetIssueAssigneesRequest:
        return newRequestHandler<SetIssueAssigneesRequestHandler>(request);
    case NetworkMessageType::SetMeetingDateTimeDurationRequest:
        return newRequestHandler<SetMeetingDateTimeDurationRequestHandler>(request);
    case NetworkMessageType::SetTextMessageUserReactionRequest:
        return newRequestHandler<SetTextMessageUserReactionRequestHandler>(request);
    case NetworkMessageType::SetTextMessagesReadTimestampsRequest:
        return newRequestHandler<SetTextMessagesReadTimestampsRequestHandler>(request);
    case NetworkMessageType::TextMessageSummaryChecksumsRequest:
        return newRequestHandler<TextMessageSummaryChecksumsRequestHandler>(request);
    case NetworkMessageType::TextMessagePagesRequest:
        return newRequestHandler<TextMessagePagesRequestHandler>(request);
    case NetworkMessageType::TextMessageIdToLastModifiedRequest:
        return newRequestHandler<TextMessageIdToLastModifiedRequestHandler>(request);
    case NetworkMessageType::TextMessagesRequest:
        return newRequestHandler<TextMessagesRequestHandler>(request);
    case NetworkMessageType::LatestTextMessagesInRoomRequest:
        return newRequestHandler<LatestTextMessagesInRoomRequestHandler>(request);
    case NetworkMessageType::TextMessagesInRoomRequest:
        return newRequestHandler<TextMessagesInRoomRequestHandler>(request);
    case NetworkMessageType::TextMessageBundleRequest:
        return newRequestHandler<TextMessageBundleRequestHandler>(request);
    default:
        return nullptr;
    }
}

} // namespace network_message_processor_impl
