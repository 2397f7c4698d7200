#pragma once

#include "date_time_duration.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets the start and length of a meeting. The time cannot be cleared with it: a request without one is refused.
class SetMeetingDateTimeDurationRequest : public Request
{
public:
    SetMeetingDateTimeDurationRequest(); // the null request: request id 0, message id -1, the null time
    SetMeetingDateTimeDurationRequest(quint32 requestId, qint64 textMessageId,
                                      const DateTimeDuration &meetingDateTimeDuration);

    qint64 textMessageId() const { return m_textMessageId; }
    const DateTimeDuration &meetingDateTimeDuration() const { return m_meetingDateTimeDuration; }

    static SetMeetingDateTimeDurationRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_textMessageId = -1;
    DateTimeDuration m_meetingDateTimeDuration;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetMeetingDateTimeDurationRequest)

// Confirms a meeting time; an error when the request was refused or the message is unknown.
class SetMeetingDateTimeDurationResponse : public Response
{
public:
    SetMeetingDateTimeDurationResponse(); // the null response
    SetMeetingDateTimeDurationResponse(quint32 requestId, const ResponseError &error);

    static SetMeetingDateTimeDurationResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetMeetingDateTimeDurationResponse)

} // namespace client_server_protocol
