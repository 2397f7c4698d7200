#pragma once

// What the attachment handlers share: the bounds they hold requests to, the check of file names, membership, and
// the changed copies of an attachment record they store.

#include "attachment.h"
#include "attachment_file_name.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class Engine;

namespace network_message_processor_impl {

class AttachmentHandlerUtil
{
public:
    // The most attachments one synchronisation page holds, whatever the client asks for.
    static constexpr qint32 MaxPageLimit = 1000;
    // The most ids one request is answered for.
    static constexpr qsizetype MaxIdCount = 10000;
    // The longest download chunk: a larger request gets a shorter chunk.
    static constexpr int MaxDownloadChunkLength = 4 * 1024 * 1024;
    // The longest file name, in bytes of UTF-8, as common file systems allow it.
    static constexpr qsizetype MaxFileNameUtf8Bytes = AttachmentFileName::kMaxUtf8Bytes;

    static qint64 nowUtcMillis();

    static qint32 pageLimit(qint32 requested) { return qMin(requested, MaxPageLimit); }

    // The refusal text of a file name a client's file system could not hold, that would climb out of a download
    // folder or that would be shown as another name: control characters, text direction controls, path separators,
    // or too long. Empty for an acceptable name (the empty name included: callers decide about that).
    static QString fileNameError(const QString &fileName);

    // The refusal text of a change that would reopen the upload of an attachment whose file the server is
    // verifying: a chunk could then change the file under the verification. Empty when the upload may be opened.
    static QString reopeningRefusal(const Attachment &attachment);
    // The refusal text of one more attachment for the text message, which holds the most it may take already
    // (CreateAttachmentRequest::MaxAttachmentsPerTextMessage); empty while it has room.
    static QString attachmentCountRefusal(Engine *engine, qint64 textMessageId);

    // The attachment with one field changed and now as its modification time; every other field stays.
    static Attachment withFileName(const Attachment &attachment, const QString &fileName);
    static Attachment withChecksum(const Attachment &attachment, const QByteArray &fileChecksum,
                                   const AttachmentState &attachmentState);
    static Attachment withThumbnail(const Attachment &attachment);
};

} // namespace network_message_processor_impl
