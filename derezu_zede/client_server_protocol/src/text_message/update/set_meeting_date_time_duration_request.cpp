#include "set_meeting_date_time_duration_request.h"

#include "message_fields.h"

#include <QByteArray>
#include <QByteArrayView>

namespace client_server_protocol {

namespace {

// The meeting time as DateTimeDuration::toByteArray writes it: exactly 16 bytes. Bytes that give no time (none,
// or another length, which fromByteArray logs) refuse the request.
struct MeetingDateTimeDurationWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const DateTimeDuration &value) { args.appendByteArray(value.toByteArray()); }
    static DateTimeDuration read(ArgReader &reader)
    {
        const QByteArrayView view = reader.readByteArrayView();
        if (reader.hasError())
            return DateTimeDuration();
        const DateTimeDuration value =
            DateTimeDuration::fromByteArray(QByteArray::fromRawData(view.data(), view.size()));
        if (value.isNull())
            reader.refuse();
        return value;
    }
    static QString text(const DateTimeDuration &value) { return value.toDebugString(); }
};

} // namespace

SetMeetingDateTimeDurationRequest::SetMeetingDateTimeDurationRequest()
    : Request(NetworkMessageType::SetMeetingDateTimeDurationRequest)
{
}

SetMeetingDateTimeDurationRequest::SetMeetingDateTimeDurationRequest(quint32 requestId, qint64 textMessageId,
                                                                     const DateTimeDuration &meetingDateTimeDuration)
    : Request(NetworkMessageType::SetMeetingDateTimeDurationRequest, requestId)
    , m_textMessageId(textMessageId)
    , m_meetingDateTimeDuration(meetingDateTimeDuration)
{
}

auto SetMeetingDateTimeDurationRequest::wireFields()
{
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_textMessageId">(&SetMeetingDateTimeDurationRequest::m_textMessageId),
                         field<"m_meetingDateTimeDuration.toDebugString()", MeetingDateTimeDurationWire>(
                             &SetMeetingDateTimeDurationRequest::m_meetingDateTimeDuration));
}

TESMAR_MESSAGE_CODEC(SetMeetingDateTimeDurationRequest)

SetMeetingDateTimeDurationResponse::SetMeetingDateTimeDurationResponse()
    : Response(NetworkMessageType::SetMeetingDateTimeDurationResponse)
{
}

SetMeetingDateTimeDurationResponse::SetMeetingDateTimeDurationResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetMeetingDateTimeDurationResponse, requestId, error)
{
}

auto SetMeetingDateTimeDurationResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetMeetingDateTimeDurationResponse)

} // namespace client_server_protocol
