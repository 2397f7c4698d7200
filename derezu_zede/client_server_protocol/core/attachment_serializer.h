#pragma once

// The byte forms of attachments inside messages.

#include "attachment.h"
#include "attachment_set.h"

#include <QByteArray>

namespace client_server_protocol {

class AttachmentSerializer
{
public:
    // Decoders write the output only when they return true; empty bytes are the null attachment or the
    // empty set.
    static bool fromByteArray(const QByteArray &bytes, Attachment *attachment);
    static bool fromByteArray(const QByteArray &bytes, AttachmentSet *attachments);
    static QByteArray toByteArray(const Attachment &attachment);
    static QByteArray toByteArray(const AttachmentSet &attachments);
    // The size of toByteArray's bytes for the attachment, without encoding it.
    static qsizetype serializedSize(const Attachment &attachment);
};

} // namespace client_server_protocol
