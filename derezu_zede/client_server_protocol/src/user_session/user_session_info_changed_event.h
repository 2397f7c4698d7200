#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "user_session_info.h"

namespace client_server_protocol {

// The changed description of a session, sent to every connection of the session's user.
class UserSessionInfoChangedEvent : public NetworkMessage
{
public:
    UserSessionInfoChangedEvent(); // the null event
    explicit UserSessionInfoChangedEvent(const UserSessionInfo &userSessionInfo);

    const UserSessionInfo &userSessionInfo() const { return m_userSessionInfo; }

    static UserSessionInfoChangedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    UserSessionInfo m_userSessionInfo;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSessionInfoChangedEvent)

} // namespace client_server_protocol
