#pragma once

// Shared screens: frames to the room's members, key frames asked of the publisher, and the grants by which a
// publisher lets chosen members of the room control its machine. Frames pass as opaque bytes.

#include "request_handler.h"

#include "key_frame_for_screen_sharing_required_request.h"
#include "send_screen_video_frame_request.h"
#include "set_remote_control_enabled_request.h"

namespace network_message_processor_impl {

// The frame to the first connection of every session of every member of the room; the publisher's own session
// only with its screen-sharing echo on, its other sessions like any member's. The right to share the screen in
// the room is checked before.
class SendScreenVideoFrameRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SendScreenVideoFrameRequest;
    explicit SendScreenVideoFrameRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// Asks the publisher's sessions for a key frame. Its row lets only a member ask a member of the room, so that
// nobody outside it can make a publisher's client send key frames on end.
class KeyFrameForScreenSharingRequiredRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::KeyFrameForScreenSharingRequiredRequest;
    explicit KeyFrameForScreenSharingRequiredRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// Sets the users who may control the requester's shared screen in the room, members of the room only: other ids
// are dropped. Its row lets only a member grant control there; withdrawing every grant is always allowed.
class SetRemoteControlEnabledRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SetRemoteControlEnabledRequest;
    explicit SetRemoteControlEnabledRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
