#pragma once

// The settings a client keeps in its own user session: the push encryption key, the push options, the idle
// state, the chosen presence status and the device token. They live in the session (whose preserver keeps them
// with its snapshot) and the server core reacts to their changes; nothing is written here. A request whose
// session ended meanwhile is answered as done, without effect.

#include "request_handler.h"

#include "set_client_device_token_request.h"
#include "set_idle_state_request.h"
#include "set_presence_status_request.h"
#include "set_push_notification_encryption_key_request.h"
#include "set_user_push_notification_options_request.h"

namespace network_message_processor_impl {

// Refuses a key that is not the 32 bytes of an AES-256 key: a shorter one would leave the session's pushes
// undecryptable or, worse, weakly encrypted, and the client would never learn why.
class SetPushNotificationEncryptionKeyRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SetPushNotificationEncryptionKeyRequest;
    explicit SetPushNotificationEncryptionKeyRequestHandler(const RequestType &request);

    static constexpr qsizetype EncryptionKeySize = 32;

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

class SetUserPushNotificationOptionsRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SetUserPushNotificationOptionsRequest;
    explicit SetUserPushNotificationOptionsRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

class SetIdleStateRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SetIdleStateRequest;
    explicit SetIdleStateRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

class SetPresenceStatusRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SetPresenceStatusRequest;
    explicit SetPresenceStatusRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// A device token belongs to one device, and a device to one session: whoever takes a token takes it from every
// other session. The user's own other sessions holding it are left over from earlier logins on that device and
// end; another user's session keeps running but loses the token, so that user's pushes no longer reach a device
// now used by somebody else. An empty token is no device: it clears the requester's own token and nothing else.
class SetClientDeviceTokenRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::SetClientDeviceTokenRequest;
    explicit SetClientDeviceTokenRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    void takeClientDeviceTokenFromOtherUserSessions(const UserSession *owner) const;

    RequestType m_request;
};

} // namespace network_message_processor_impl
