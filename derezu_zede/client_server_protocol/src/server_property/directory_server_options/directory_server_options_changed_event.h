#pragma once

#include "directory_server_options.h"
#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells the administrators' connections that the directory server options changed; sent with an empty
// administrator password.
class DirectoryServerOptionsChangedEvent : public NetworkMessage
{
public:
    DirectoryServerOptionsChangedEvent(); // the null event, with the null record
    explicit DirectoryServerOptionsChangedEvent(const DirectoryServerOptions &directoryServerOptions);

    const DirectoryServerOptions &directoryServerOptions() const { return m_directoryServerOptions; }

    static DirectoryServerOptionsChangedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    DirectoryServerOptions m_directoryServerOptions;
};

TESMAR_NETWORK_MESSAGE_CLASS(DirectoryServerOptionsChangedEvent)

} // namespace client_server_protocol
