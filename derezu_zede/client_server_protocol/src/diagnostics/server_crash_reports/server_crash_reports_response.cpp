#include "server_crash_reports_response.h"

#include "message_fields.h"

namespace client_server_protocol {

// The reports are long: only their number is printed.
TESMAR_WIRE_FIELDS_FROM_LIST(ServerCrashReportsResponse, WithoutErrorSlot())

ServerCrashReportsResponse ServerCrashReportsResponse::fromArgs(const ArgList &args)
{
    return decodeMessage<ServerCrashReportsResponse>(args, wireFields(), TESMAR_MESSAGE_SOURCE);
}

ArgList ServerCrashReportsResponse::toArgs() const
{
    return encodeMessage(*this, wireFields());
}

QString ServerCrashReportsResponse::toString() const
{
    // This answer names its error a second time after the base text.
    ToStringBuilder builder = messageTextBuilder(*this);
    builder.add(QStringLiteral("error()"), error().toString());
    addMessageFields(builder, *this, wireFields());
    return builder.toString();
}

} // namespace client_server_protocol
