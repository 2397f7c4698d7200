#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the intercom summaries of the users the session shares rooms with.
class UserIntercomSummariesRequest : public Request
{
public:
    UserIntercomSummariesRequest(); // the null request
    explicit UserIntercomSummariesRequest(quint32 requestId);

    static UserIntercomSummariesRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(UserIntercomSummariesRequest)

} // namespace client_server_protocol
