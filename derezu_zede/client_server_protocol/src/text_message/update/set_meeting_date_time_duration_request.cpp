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

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetMeetingDateTimeDurationRequest, MessageForm{.nullLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetMeetingDateTimeDurationResponse)

} // namespace client_server_protocol
