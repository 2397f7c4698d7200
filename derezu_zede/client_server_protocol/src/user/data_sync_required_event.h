#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells a client that its copy of the users, rooms or memberships is out of date and must be synchronised again.
// It carries nothing.
class DataSyncRequiredEvent : public NetworkMessage
{
public:
    DataSyncRequiredEvent(); // the null event
    // Senders pass false.
    explicit DataSyncRequiredEvent(bool isNull);

    // Always the event, whatever the list holds: there is nothing to read.
    static DataSyncRequiredEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(DataSyncRequiredEvent)

} // namespace client_server_protocol
