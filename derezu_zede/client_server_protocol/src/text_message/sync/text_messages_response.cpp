#include "text_messages_response.h"

#include "message_fields.h"
#include "text_message_serializer.h"
#include "text_message_sync_wires.h"

#include <QDebug>

namespace client_server_protocol {

using namespace text_message_wires;

namespace {

// The set cut to the byte limit when written; read like any other set.
struct SizeLimitedTextMessageSetWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const TextMessageSet &textMessages)
    {
        int serializedCount = 0;
        args.appendByteArray(TextMessageSerializer::toByteArray(
            textMessages, TextMessagesResponse::MaxTextMessagesBytes, &serializedCount));
        if (serializedCount < textMessages.size())
            qWarning().noquote() << textMessages.size() - serializedCount
                                 << "TextMessages were not serialized due to buffer overflow.";
    }
    static TextMessageSet read(ArgReader &reader) { return TextMessageSetWire::read(reader); }
};

} // namespace

// The messages by their count only.
// The empty element after the messages belongs to the written form but is never read: a list that ends
// with the messages is accepted.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(TextMessagesResponse, WithoutErrorSlot())

} // namespace client_server_protocol
