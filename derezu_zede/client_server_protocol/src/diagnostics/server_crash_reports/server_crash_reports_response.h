#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QStringList>

namespace client_server_protocol {

// The readable crash reports, each "File: <path>\r\n\r\n<content>". No error slot on the wire.
class ServerCrashReportsResponse : public Response
{
public:
    ServerCrashReportsResponse(); // the null response
    ServerCrashReportsResponse(quint32 requestId, const QStringList &crashReports);

    const QStringList &crashReports() const { return m_crashReports; }

    static ServerCrashReportsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QStringList m_crashReports;
};

TESMAR_NETWORK_MESSAGE_CLASS(ServerCrashReportsResponse)

} // namespace client_server_protocol
