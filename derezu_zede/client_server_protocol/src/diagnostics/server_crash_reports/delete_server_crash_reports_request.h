#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Makes the server remove all its crash report files.
class DeleteServerCrashReportsRequest : public Request
{
public:
    DeleteServerCrashReportsRequest(); // the null request
    explicit DeleteServerCrashReportsRequest(quint32 requestId);

    static DeleteServerCrashReportsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteServerCrashReportsRequest)

// Confirms the removal; an error only when the request was refused.
class DeleteServerCrashReportsResponse : public Response
{
public:
    DeleteServerCrashReportsResponse(); // the null response
    DeleteServerCrashReportsResponse(quint32 requestId, const ResponseError &error);

    static DeleteServerCrashReportsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteServerCrashReportsResponse)

} // namespace client_server_protocol
