#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// A piece of an attachment's file: the bytes read from the requested offset, fewer than asked for at the end of
// the file, none with the error when the piece could not be read.
class AttachmentChunkResponse : public Response
{
    // The debug text shows the data by its size only.
#define AttachmentChunkResponse_FIELDS(F)                                                                              \
    F(qint64, attachmentId, {}, Value)                                                                                 \
    F(qint64, offset, {}, Value)                                                                                       \
    F(QByteArray, data, {}, Size)
    TESMAR_RESPONSE_FIELDS(AttachmentChunkResponse)

public:
    // The failure form: the error, no bytes, attachment id and offset 0, for a request that is not known. The answer
    // to a known request repeats its attachment and offset, failures too: its handler and withError give that.
    AttachmentChunkResponse(quint32 requestId, const ResponseError &error)
        : Response(NetworkMessageType::AttachmentChunkResponse, requestId, error)
    {
    }
    QSharedPointer<Response> withError(const ResponseError &error) const override;
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentChunkResponse)

} // namespace client_server_protocol
