/*
 * Turns an attachment request into the handler that will answer it. The request's type value alone
 * picks the case, and newRequestHandler makes the handler named there from the same request. The
 * request is not carried out at this point; that is left to the handler's handle().
 */
#include "request_handler_groups.h"

#include "attachment/append_attachment_chunk_request_handler.h"
#include "attachment/attachment_change_request_handlers.h"
#include "attachment/attachment_content_request_handlers.h"
#include "attachment/attachment_sync_request_handlers.h"
#include "request_handler_factories.h"

#include "network_message_type.h"
#include "request.h"

using client_server_protocol::NetworkMessageType;

namespace network_message_processor_impl {

// A null result means that the type is not one of this group, so the caller has to test for it
// before using the handler.
RequestHandler *createAttachmentRequestHandler(const client_server_protocol::Request &request)
{
    switch (request.type().value()) {
    // The first four serve synchronisation, from coarse to fine: checksums for the rooms, then the
    // pages of one room, then modification times in an id range, then the records themselves.
    case NetworkMessageType::AttachmentSummaryChecksumsRequest:
        return newRequestHandler<AttachmentSummaryChecksumsRequestHandler>(request);
    case NetworkMessageType::AttachmentPagesRequest:
        return newRequestHandler<AttachmentPagesRequestHandler>(request);
    case NetworkMessageType::AttachmentIdToLastModifiedRequest:
        return newRequestHandler<AttachmentIdToLastModifiedRequestHandler>(request);
    case NetworkMessageType::AttachmentsRequest:
        return newRequestHandler<AttachmentsRequestHandler>(request);
    case NetworkMessageType::CreateAttachmentRequest:
        return newRequestHandler<CreateAttachmentRequestHandler>(request);
    case NetworkMessageType::DeleteAttachmentRequest:
        return newRequestHandler<DeleteAttachmentRequestHandler>(request);
    case NetworkMessageType::MoveAttachmentToAnotherTextMessageRequest:
        return newRequestHandler<MoveAttachmentToAnotherTextMessageRequestHandler>(request);
    case NetworkMessageType::RenameAttachmentRequest:
        return newRequestHandler<RenameAttachmentRequestHandler>(request);
    case NetworkMessageType::UpdateAttachmentStateRequest:
        return newRequestHandler<UpdateAttachmentStateRequestHandler>(request);
    case NetworkMessageType::SetAttachmentFileChecksumRequest:
        return newRequestHandler<SetAttachmentFileChecksumRequestHandler>(request);
    case NetworkMessageType::AttachmentFileInfoRequest:
        return newRequestHandler<AttachmentFileInfoRequestHandler>(request);
    case NetworkMessageType::AppendAttachmentChunkRequest:
        return newRequestHandler<AppendAttachmentChunkRequestHandler>(request);
    case NetworkMessageType::AttachmentChunkRequest:
        return newRequestHandler<AttachmentChunkRequestHandler>(request);
    case NetworkMessageType::SetAttachmentThumbnailRequest:
        return newRequestHandler<SetAttachmentThumbnailRequestHandler>(request);
    case NetworkMessageType::AttachmentThumbnailRequest:
        return newRequestHandler<AttachmentThumbnailRequestHandler>(request);
    // Because of the default, a compiler's usual switch warning does not point out an enumerator
    // without a case: a new attachment request type left out above would quietly give null.
    default:
        return nullptr;
    }
}

} // namespace network_message_processor_impl
