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
    // The creation times to clear, in UTC milliseconds: from 0 to now minus the minimum age, or the explicit range.
    // A null request gives the null range; a request with both sources or with neither logs it and gives the null
    // range.
    TimeRange toLocalTimeTopLevelTextMessageCreatedTimeRange() const;

#define ClearChatHistoryRequest_FIELDS(F)                                                                              \
    F(qint64, roomId, {}, Value)                                                                                       \
    /* -1 for none; likewise a null range for none. */                                                                 \
    F(qint64, minTopLevelTextMessageAgeMillis, {-1}, Hidden)                                                           \
    F(TimeRange, topLevelTextMessageCreatedTimeRange, {}, Value, Required, TimeRangeWire)
    TESMAR_REQUEST_FIELDS(ClearChatHistoryRequest)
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
