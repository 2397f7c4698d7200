#include "append_attachment_chunk_response.h"

#include "message_fields.h"

namespace client_server_protocol {

namespace {

// The attachment id, preceded by the error slot that this response always writes empty. A slot must be there
// on reading, of the ByteArray type, but its content is passed over unread.
struct EmptyErrorSlotAndIdWire {
    static constexpr int elementCount = 2;
    static void write(ArgList &args, qint64 attachmentId)
    {
        args.appendByteArray(QByteArray());
        args.appendInt64(attachmentId);
    }
    static qint64 read(ArgReader &reader)
    {
        reader.readByteArrayView();
        return reader.readInt64();
    }
    static QString text(qint64 attachmentId) { return QString::number(attachmentId); }
};

// The outcome as its Int8 number. A number outside the table reads as UnknownError (logged), not as a
// refusal: the client still learns that its chunk was not stored.
struct ChunkOutcomeWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, AppendAttachmentChunkError error) { args.appendInt8(qint8(error.toInt())); }
    static AppendAttachmentChunkError read(ArgReader &reader)
    {
        const qint8 number = reader.readInt8();
        return reader.hasError() ? AppendAttachmentChunkError() : AppendAttachmentChunkError::fromInt(number);
    }
    static QString text(AppendAttachmentChunkError error) { return QString::number(error.toInt()); }
};

} // namespace

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AppendAttachmentChunkResponse, WithoutErrorSlot())

} // namespace client_server_protocol
