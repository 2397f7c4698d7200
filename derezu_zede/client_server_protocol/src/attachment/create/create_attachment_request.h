#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Creates the record of a file attached to a text message; the file itself follows in chunks.
class CreateAttachmentRequest : public Request
{
public:
    // The text message id that stands for the requesting user's latest text message in the room.
    static constexpr qint64 LatestTextMessageOfUser = -1;
    // The most attachments one text message takes, by creation or by a move: a message travels with all of them
    // in every page that holds it, so they must fit one frame.
    static constexpr int MaxAttachmentsPerTextMessage = 100;

#define CreateAttachmentRequest_FIELDS(F)                                                                              \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, textMessageId, {}, Value)                                                                                \
    F(QString, fileName, {}, Value)                                                                                    \
    F(qint64, fileSize, {}, Value)
    TESMAR_REQUEST_FIELDS(CreateAttachmentRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(CreateAttachmentRequest)

} // namespace client_server_protocol
