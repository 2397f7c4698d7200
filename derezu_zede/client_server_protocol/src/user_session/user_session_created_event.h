#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "user_session_info.h"

namespace client_server_protocol {

// A new session of the user, sent to every connection of that user.
class UserSessionCreatedEvent : public NetworkMessage
{
public:
    UserSessionCreatedEvent(); // the null event
    explicit UserSessionCreatedEvent(const UserSessionInfo &userSessionInfo);

    const UserSessionInfo &userSessionInfo() const { return m_userSessionInfo; }

    static UserSessionCreatedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    UserSessionInfo m_userSessionInfo;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSessionCreatedEvent)

} // namespace client_server_protocol
