#include "text_message_sync_wires.h"

#include "attachment_serializer.h"
#include "text_message_serializer.h"

#include <QByteArray>
#include <QByteArrayView>

#include <limits>

namespace client_server_protocol::text_message_wires {

namespace {

// Reads the next ByteArray element in place and decodes it; a refused set fails the reader. The byte array
// handed to decode borrows the received list's buffer, which outlives the read; decode keeps only copies.
template <typename T, typename Decode>
T readInPlace(ArgReader &reader, Decode decode)
{
    const QByteArrayView view = reader.readByteArrayView();
    T value;
    if (!reader.hasError() && !decode(QByteArray::fromRawData(view.data(), view.size()), &value))
        reader.refuse();
    return value;
}

} // namespace

void TextMessageSetWire::write(ArgList &args, const TextMessageSet &textMessages)
{
    args.appendByteArray(TextMessageSerializer::toByteArray(textMessages, std::numeric_limits<int>::max(), nullptr));
}

TextMessageSet TextMessageSetWire::read(ArgReader &reader)
{
    return readInPlace<TextMessageSet>(reader, [](const QByteArray &bytes, TextMessageSet *textMessages) {
        return TextMessageSerializer::fromByteArray(bytes, textMessages);
    });
}

void AttachmentSetWire::write(ArgList &args, const AttachmentSet &attachments)
{
    args.appendByteArray(AttachmentSerializer::toByteArray(attachments));
}

AttachmentSet AttachmentSetWire::read(ArgReader &reader)
{
    return readInPlace<AttachmentSet>(reader, [](const QByteArray &bytes, AttachmentSet *attachments) {
        return AttachmentSerializer::fromByteArray(bytes, attachments);
    });
}

} // namespace client_server_protocol::text_message_wires
