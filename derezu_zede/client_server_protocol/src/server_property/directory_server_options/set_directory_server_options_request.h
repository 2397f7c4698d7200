#pragma once

#include "directory_server_options.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Replaces the server's directory server options. The administrator password of the sent record replaces the
// stored one only when changeAdminPassword is set.
class SetDirectoryServerOptionsRequest : public Request
{
public:
    SetDirectoryServerOptionsRequest(); // the null request, with the null record
    SetDirectoryServerOptionsRequest(quint32 requestId, const DirectoryServerOptions &directoryServerOptions,
                                     bool changeAdminPassword);

    const DirectoryServerOptions &directoryServerOptions() const { return m_directoryServerOptions; }
    bool changeAdminPassword() const { return m_changeAdminPassword; }

    static SetDirectoryServerOptionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    DirectoryServerOptions m_directoryServerOptions;
    bool m_changeAdminPassword = false;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetDirectoryServerOptionsRequest)

// Confirms that the directory server options were stored.
class SetDirectoryServerOptionsResponse : public Response
{
public:
    SetDirectoryServerOptionsResponse(); // the null response
    SetDirectoryServerOptionsResponse(quint32 requestId, const ResponseError &error);

    static SetDirectoryServerOptionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetDirectoryServerOptionsResponse)

} // namespace client_server_protocol
