#pragma once

// The handlers that change attachment records: creating one for a message, deleting, moving and renaming it, and
// the client's part of its state. They act through the engine, whose events reach the members of the room.

#include "request_handler.h"

#include "create_attachment_request.h"
#include "delete_attachment_request.h"
#include "move_attachment_to_another_text_message_request.h"
#include "rename_attachment_request.h"
#include "update_attachment_state_request.h"

namespace network_message_processor_impl {

// A new attachment in the state Initial for the given message, or for the requester's latest message in the room
// (message id -1); the message counts as modified and read by the requester. The answer has no error form: a
// refusal is the null attachment.
class CreateAttachmentRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::CreateAttachmentRequest;

    explicit CreateAttachmentRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// Deletes the attachment; its message goes too when nothing is left of it and the requester may delete it,
// otherwise it counts as modified by the requester.
class DeleteAttachmentRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::DeleteAttachmentRequest;

    explicit DeleteAttachmentRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

class MoveAttachmentToAnotherTextMessageRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::MoveAttachmentToAnotherTextMessageRequest;

    explicit MoveAttachmentToAnotherTextMessageRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// The name is taken as sent (no trimming); it must not be empty or unfit for a file system.
class RenameAttachmentRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::RenameAttachmentRequest;

    explicit RenameAttachmentRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// The states a client reports of its own work; the verification states are the server's, and the final state
// is never left.
class UpdateAttachmentStateRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::UpdateAttachmentStateRequest;

    explicit UpdateAttachmentStateRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
