#pragma once

#include "directory_server_options.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The stored directory server options, sent with an empty administrator password.
class DirectoryServerOptionsResponse : public Response
{
public:
    DirectoryServerOptionsResponse(); // the null response, with the null record
    DirectoryServerOptionsResponse(quint32 requestId, const ResponseError &error,
                                   const DirectoryServerOptions &directoryServerOptions);

    const DirectoryServerOptions &directoryServerOptions() const { return m_directoryServerOptions; }

    static DirectoryServerOptionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    DirectoryServerOptions m_directoryServerOptions;
};

TESMAR_NETWORK_MESSAGE_CLASS(DirectoryServerOptionsResponse)

} // namespace client_server_protocol
