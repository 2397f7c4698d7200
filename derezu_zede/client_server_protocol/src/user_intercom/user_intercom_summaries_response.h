#pragma once

#include "network_message_class.h"
#include "response.h"
#include "user_intercom_summary.h"

#include <QList>

namespace client_server_protocol {

// The intercom summaries the session may see, in the order sent. It carries no error.
class UserIntercomSummariesResponse : public Response
{
#define UserIntercomSummariesResponse_FIELDS(F)                                                                        \
    F(QList<UserIntercomSummary>, userIntercomSummaries, {}, Value, Required, UserIntercomSummaryListWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(UserIntercomSummariesResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserIntercomSummariesResponse)

} // namespace client_server_protocol
