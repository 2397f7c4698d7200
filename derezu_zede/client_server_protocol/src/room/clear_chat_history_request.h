#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "time_range.h"

namespace client_server_protocol {

// Deletes a room's top-level text messages created in a span of time. The span comes from one of two sources: a
// minimum age (everything older) or an explicit range.
class ClearChatHistoryRequest : public Request
{
public:
    ClearChatHistoryRequest(); // the null request
    // minTopLevelTextMessageAgeMillis -1 for none; a null range for none.
    ClearChatHistoryRequest(quint32 requestId, qint64 roomId, qint64 minTopLevelTextMessageAgeMillis,
                            const TimeRange &topLevelTextMessageCreatedTimeRange);

    qint64 roomId() const { return m_roomId; }
    qint64 minTopLevelTextMessageAgeMillis() const { return m_minTopLevelTextMessageAgeMillis; }
    const TimeRange &topLevelTextMessageCreatedTimeRange() const { return m_topLevelTextMessageCreatedTimeRange; }

    // The creation times to clear, in UTC milliseconds: from 0 to now minus the minimum age, or the explicit range.
    // A null request gives the null range; a request with both sources or with neither logs it and gives the null
    // range.
    TimeRange toLocalTimeTopLevelTextMessageCreatedTimeRange() const;

    // A minimum age other than -1 is the one source: the range elements are then ignored.
    static ClearChatHistoryRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The range, never the minimum age.
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_minTopLevelTextMessageAgeMillis = -1;
    TimeRange m_topLevelTextMessageCreatedTimeRange;
};

TESMAR_NETWORK_MESSAGE_CLASS(ClearChatHistoryRequest)

// Confirms that the history is being cleared, or carries why it was refused.
class ClearChatHistoryResponse : public Response
{
#define ClearChatHistoryResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(ClearChatHistoryResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(ClearChatHistoryResponse)

} // namespace client_server_protocol
