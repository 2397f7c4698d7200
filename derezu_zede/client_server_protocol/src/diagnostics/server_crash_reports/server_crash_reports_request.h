#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for at most m_limit of the crash reports the server has written.
class ServerCrashReportsRequest : public Request
{
public:
    ServerCrashReportsRequest(); // the null request
    ServerCrashReportsRequest(quint32 requestId, qint32 limit);

    qint32 limit() const { return m_limit; }

    static ServerCrashReportsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint32 m_limit = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(ServerCrashReportsRequest)

} // namespace client_server_protocol
