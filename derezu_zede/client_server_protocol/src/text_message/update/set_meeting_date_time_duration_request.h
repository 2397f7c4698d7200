#pragma once

#include "date_time_duration.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets the start and length of a meeting. The time cannot be cleared with it: a request without one is refused.
class SetMeetingDateTimeDurationRequest : public Request
{
#define SetMeetingDateTimeDurationRequest_FIELDS(F)                                                                    \
    F(qint64, textMessageId, {-1}, Value)                                                                              \
    F(DateTimeDuration, meetingDateTimeDuration, {}, Labelled(Value, "m_meetingDateTimeDuration.toDebugString()"),     \
      Required, MeetingDateTimeDurationWire)
    TESMAR_REQUEST_FIELDS(SetMeetingDateTimeDurationRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetMeetingDateTimeDurationRequest)
TESMAR_ERROR_RESPONSE(SetMeetingDateTimeDurationRequest, SetMeetingDateTimeDurationResponse)

// Confirms a meeting time; an error when the request was refused or the message is unknown.
class SetMeetingDateTimeDurationResponse : public Response
{
#define SetMeetingDateTimeDurationResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetMeetingDateTimeDurationResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetMeetingDateTimeDurationResponse)

} // namespace client_server_protocol
