#pragma once

// The current access tokens of the two push services, read at the moment of each push. An empty token means that
// pushes through that service cannot be sent now.

#include <QString>

namespace push_notification_sender_impl {

class PushAccessTokens
{
public:
    virtual ~PushAccessTokens() = default;

    virtual QString apnsAccessToken() const = 0;
    virtual QString fcmAccessToken() const = 0;
};

} // namespace push_notification_sender_impl
