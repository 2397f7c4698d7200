#include "create_attachment_response.h"

#include "message_fields.h"
#include "sync_message_wires.h"

namespace client_server_protocol {

namespace {

// The error slot and the record. The slot is written empty; on reading it must be a ByteArray, but what it holds
// is not used, so a decoded response never carries an error.
struct ErrorSlotAndAttachmentWire {
    static constexpr int elementCount = 2;
    static void write(ArgList &args, const Attachment &attachment)
    {
        args.appendByteArray(QByteArray());
        sync_wires::AttachmentWire::write(args, attachment);
    }
    static Attachment read(ArgReader &reader)
    {
        reader.readByteArrayView();
        return sync_wires::AttachmentWire::read(reader);
    }
};

} // namespace

TESMAR_MESSAGE_CODEC_FROM_FIELDS(CreateAttachmentResponse, WithoutErrorSlot())

} // namespace client_server_protocol
