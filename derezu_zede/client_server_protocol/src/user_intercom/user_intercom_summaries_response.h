#pragma once

#include "network_message_class.h"
#include "response.h"
#include "user_intercom_summary.h"

#include <QList>

namespace client_server_protocol {

// The intercom summaries the session may see, in the order sent. It carries no error.
class UserIntercomSummariesResponse : public Response
{
public:
    UserIntercomSummariesResponse(); // the null response
    UserIntercomSummariesResponse(quint32 requestId, const QList<UserIntercomSummary> &userIntercomSummaries);

    const QList<UserIntercomSummary> &userIntercomSummaries() const { return m_userIntercomSummaries; }

    static UserIntercomSummariesResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QList<UserIntercomSummary> m_userIntercomSummaries;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserIntercomSummariesResponse)

} // namespace client_server_protocol
