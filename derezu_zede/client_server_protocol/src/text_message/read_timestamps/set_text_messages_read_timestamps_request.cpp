#include "set_text_messages_read_timestamps_request.h"

#include "message_fields.h"

#include <QMessageLogger>

namespace client_server_protocol {

TESMAR_WIRE_FIELDS_FROM_LIST(SetTextMessagesReadTimestampsRequest)

// Also refuses read times whose count differs from the count of ids.
SetTextMessagesReadTimestampsRequest SetTextMessagesReadTimestampsRequest::fromArgs(const ArgList &args)
{
    const MessageSource source = TESMAR_MESSAGE_SOURCE;
    SetTextMessagesReadTimestampsRequest request =
        decodeMessage<SetTextMessagesReadTimestampsRequest>(args, wireFields(), source);
    if (!request.m_readTimestamps.isEmpty() && request.m_readTimestamps.size() != request.m_textMessageIds.size()) {
        // Times that cannot be paired with the ids would mark the wrong messages.
        QMessageLogger(source.file, source.line, source.function).critical() << "Wrong readTimestamps size";
        return SetTextMessagesReadTimestampsRequest();
    }
    return request;
}

ArgList SetTextMessagesReadTimestampsRequest::toArgs() const
{
    return encodeMessage(*this, wireFields());
}

QString SetTextMessagesReadTimestampsRequest::toString() const
{
    return describeMessage(*this, wireFields());
}

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetTextMessagesReadTimestampsResponse)

} // namespace client_server_protocol
