#pragma once

#include "network_message.h"
#include "network_message_class.h"

#include <QByteArray>

namespace client_server_protocol {

// A session of the user has ended, named by its id hash; sent to every connection of that user.
class UserSessionDeletedEvent : public NetworkMessage
{
public:
    UserSessionDeletedEvent(); // the null event
    explicit UserSessionDeletedEvent(const QByteArray &userSessionIdHash);

    const QByteArray &userSessionIdHash() const { return m_userSessionIdHash; }

    static UserSessionDeletedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QByteArray m_userSessionIdHash;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSessionDeletedEvent)

} // namespace client_server_protocol
