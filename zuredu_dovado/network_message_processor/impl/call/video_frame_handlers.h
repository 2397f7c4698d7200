#pragma once

// Camera frames: who receives them follows the intercom summaries of the user sessions (the rooms a sender
// streams its camera to, the rooms a receiver watches), within the rooms that both currently belong to. The
// frames pass as opaque bytes.

#include "request_handler.h"

#include "transmit_svc_video_frame_request.h"
#include "transmit_video_frame_request.h"

#include <QList>

namespace network_message_processor_impl {

class CameraRecipients
{
public:
    // The sessions that receive the camera of the sender's session, each once: the sessions of the members of
    // the rooms the sender streams to and is a member of, that watch one of those rooms and are members of it.
    // The sender's own session only with its video echo on; its other sessions like any other. A session that is
    // ending is listed too: the frames go to the connections TcpConnectionFinder gives, which reach none of its.
    static QList<UserSession *> of(ZureduDovado *server, const UserSession *senderSession);
};

// Scalable frames, cut for each recipient to the layers its own quality bookkeeping allows for this sender; a
// recipient that is behind with its confirmations skips the frame. Answered with the server's time.
class TransmitSvcVideoFrameRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::TransmitSvcVideoFrameRequest;
    explicit TransmitSvcVideoFrameRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// Single-stream frames, passed on unchanged.
class TransmitVideoFrameRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::TransmitVideoFrameRequest;
    explicit TransmitVideoFrameRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
