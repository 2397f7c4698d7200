#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "user_intercom_summary.h"

namespace client_server_protocol {

// Tells a session that the intercom summary of a user it shares rooms with has changed.
class UserIntercomSummaryChangedEvent : public NetworkMessage
{
public:
    UserIntercomSummaryChangedEvent(); // the null event, with a null summary
    explicit UserIntercomSummaryChangedEvent(const UserIntercomSummary &userIntercomSummary);

    const UserIntercomSummary &userIntercomSummary() const { return m_userIntercomSummary; }

    static UserIntercomSummaryChangedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    UserIntercomSummary m_userIntercomSummary;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserIntercomSummaryChangedEvent)

} // namespace client_server_protocol
