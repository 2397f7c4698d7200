#pragma once

#include "request_handler.h"

#include "text_message_bundle_request.h"

namespace network_message_processor_impl {

class TextMessagePageBudget;

// The messages of several of the requester's rooms at once, each room from its smallest wanted id on, rooms in
// ascending id, at most MaxBundleSize messages in all and no more than fit one frame, with their attachments.
class TextMessageBundleRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::TextMessageBundleRequest;

    static constexpr qsizetype MaxBundleSize = 1000;

    explicit TextMessageBundleRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

    void startAndDeleteLater() override;

private:
    // Adds the room's messages from the id on, and their attachments, until the bundle is full.
    void textMessagesWithTheirAttachments(qint64 roomId, qint64 minTextMessageId, TextMessagePageBudget *bundle);

    RequestType m_request;
};

} // namespace network_message_processor_impl
