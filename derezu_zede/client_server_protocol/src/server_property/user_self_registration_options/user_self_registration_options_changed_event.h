#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "user_self_registration_options.h"

namespace client_server_protocol {

// The self-registration settings after a change. The server decodes and prints it but never sends one: a
// change of these settings is announced to nobody.
class UserSelfRegistrationOptionsChangedEvent : public NetworkMessage
{
public:
    UserSelfRegistrationOptionsChangedEvent(); // the null event
    explicit UserSelfRegistrationOptionsChangedEvent(const UserSelfRegistrationOptions &userSelfRegistrationOptions);

    const UserSelfRegistrationOptions &userSelfRegistrationOptions() const { return m_userSelfRegistrationOptions; }

    static UserSelfRegistrationOptionsChangedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    UserSelfRegistrationOptions m_userSelfRegistrationOptions;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSelfRegistrationOptionsChangedEvent)

} // namespace client_server_protocol
