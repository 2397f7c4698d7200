/*
 * Serves what belongs to an attachment's content by combining two sources: the engine's record and
 * the files kept by the attachment file storage. Setting the checksum changes the record alone and
 * puts it into the state that AppendAttachmentChunkRequestHandler requires before it takes chunks.
 * File info and chunk downloads consult the record first and then the file on disk, while setting
 * a thumbnail writes the file first and the record after it. Failed reads are answered in the same
 * response type as successful ones, with empty data.
 */
#include "attachment/attachment_content_request_handlers.h"

#include "attachment/attachment_handler_util.h"

#include "attachment_chunk_response.h"
#include "attachment_engine.h"
#include "attachment_file_info_response.h"
#include "attachment_file_storage.h"
#include "attachment_thumbnail_response.h"
#include "engine.h"
#include "engine_text.h"
#include "requester_standing.h"
#include "zuredu_dovado.h"

#include <QDebug>
#include <QFileInfo>

using namespace client_server_protocol;

namespace network_message_processor_impl {

// A checksum that is already stored is never replaced: the first check refuses a second one,
// whatever state the attachment is in.
Response *SetAttachmentFileChecksumRequestHandler::handle()
{
    AttachmentEngine *attachmentEngine = m_server->engine()->attachmentEngine();
    const Attachment attachment = attachmentEngine->attachmentByAttachmentId(m_request.attachmentId());
    if (!attachment.fileChecksum().isEmpty())
        return new SetAttachmentFileChecksumResponse(m_request.requestId(),
                                                     ResponseError(QStringLiteral("Attachment already has checksum")));
    const QString refusal = AttachmentHandlerUtil::reopeningRefusal(attachment);
    if (!refusal.isEmpty())
        return new SetAttachmentFileChecksumResponse(m_request.requestId(), ResponseError(refusal));
    // Checksum and state go into the record in a single update, so no reader finds the upload
    // opened by this request while its checksum is still missing.
    attachmentEngine->updateAttachment(AttachmentHandlerUtil::withChecksum(
        attachment, m_request.attachmentFileChecksum(), AttachmentState::UploadFromClientToServerInProgress));
    return new SetAttachmentFileChecksumResponse(m_request.requestId(), ResponseError());
}

// A missing attachment and a requester outside the room get the same answer, no file and size 0;
// only the log tells the two apart.
Response *AttachmentFileInfoRequestHandler::handle()
{
    const qint64 attachmentId = m_request.attachmentId();
    Engine *engine = m_server->engine();
    const Attachment attachment = engine->attachmentEngine()->attachmentByAttachmentId(attachmentId);
    if (attachment.isNull()) {
        if (admitLogLine())
            qCritical().noquote() << "Attachment not fount by attachmentId=" + QString::number(attachmentId);
        return new AttachmentFileInfoResponse(m_request.requestId(), attachmentId, false, 0);
    }
    if (!RequesterStanding::isRoomMember(engine, m_userId, attachment.roomId())) {
        if (admitLogLine())
            qWarning().noquote() << "AttachmentFileInfoRequest refused:"
                                 << EngineText::userToRoomRelationNotFound(m_userId, attachment.roomId());
        return new AttachmentFileInfoResponse(m_request.requestId(), attachmentId, false, 0);
    }
    // The size comes from the file on disk and not from the record's fileSize, which is the
    // declared total. If 3000 of 10000 bytes have arrived, the answer is 3000, the offset at which
    // the next chunk belongs.
    const QFileInfo file(m_server->attachmentFileStorage()->attachmentFilePath(attachmentId));
    const bool isFile = file.isFile();
    // An existing empty file answers true with 0, a missing one false with 0, so the flag and not
    // the size tells whether there is a file.
    return new AttachmentFileInfoResponse(m_request.requestId(), attachmentId, isFile, isFile ? file.size() : 0);
}

// The checks on the file apply only to an attachment that is ready for download, because during an
// upload the file is expected to be shorter than the record says. In the other states the request
// goes straight to the read.
Response *AttachmentChunkRequestHandler::handle()
{
    // A ready attachment's file of another size is not its own (another upload's, put at its place by a restore):
    // its bytes would pass for the attachment's, so it is refused as the web download refuses it.
    const Attachment attachment =
        m_server->engine()->attachmentEngine()->attachmentByAttachmentId(m_request.attachmentId());
    if (attachment.attachmentState() == AttachmentState::ReadyForDownloadFromServerToClient) {
        const QFileInfo file(m_server->attachmentFileStorage()->attachmentFilePath(attachment.attachmentId()));
        // A record of 10000 bytes with a file of 9000 is refused here. A missing file is not a
        // mismatch and passes on to the storage's own checks below.
        if (file.isFile() && file.size() != attachment.fileSize()) {
            return new AttachmentChunkResponse(
                m_request.requestId(),
                ResponseError(QStringLiteral("The attachment's file does not match it: the file has %1 bytes, the "
                                             "attachment %2")
                                  .arg(file.size())
                                  .arg(attachment.fileSize())),
                m_request.attachmentId(), m_request.dataChunkOffset(), QByteArray());
        }
        // A matching size does not settle it: the storage can still object to the file, and its
        // text is passed to the client as the error.
        const QString refusal = m_server->attachmentFileStorage()->fileRefusal(attachment.attachmentId());
        if (!refusal.isEmpty()) {
            return new AttachmentChunkResponse(m_request.requestId(), ResponseError(refusal), m_request.attachmentId(),
                                               m_request.dataChunkOffset(), QByteArray());
        }
    }
    // The request is rebuilt with its length capped, while id and offset stay as sent. A client
    // that asks for more than MaxDownloadChunkLength therefore gets a shorter chunk and has to
    // fetch the rest from a later offset.
    const AttachmentChunkRequest request(
        m_request.requestId(), m_request.attachmentId(), m_request.dataChunkOffset(),
        qMin(m_request.dataChunkLength(), AttachmentHandlerUtil::MaxDownloadChunkLength));
    return new AttachmentChunkResponse(m_server->attachmentFileStorage()->readAttachmentChunk(request));
}

// Builds the same kind of answer as the refusals in handle(): the failure as given, and no data.
Response *AttachmentChunkRequestHandler::failureResponse(const ResponseError &failure) const
{
    return new AttachmentChunkResponse(m_request.requestId(), failure, m_request.attachmentId(),
                                       m_request.dataChunkOffset(), QByteArray());
}

// The image is written before the record is marked, and a failed write returns early. In the
// reverse order, a failure would leave a record that announces a thumbnail nobody can read.
Response *SetAttachmentThumbnailRequestHandler::handle()
{
    const qint64 attachmentId = m_request.attachmentId();
    Engine *engine = m_server->engine();
    AttachmentEngine *attachmentEngine = engine->attachmentEngine();
    const Attachment attachment = attachmentEngine->attachmentByAttachmentId(attachmentId);
    if (!m_server->attachmentFileStorage()->writeAttachmentThumbnail(attachmentId, m_request.thumbnailImageData())) {
        const QString text = QStringLiteral("Cannot set attachment thumbnail");
        qCritical().noquote() << text;
        return new SetAttachmentThumbnailResponse(m_request.requestId(), ResponseError(text));
    }
    attachmentEngine->updateAttachment(AttachmentHandlerUtil::withThumbnail(attachment));
    return new SetAttachmentThumbnailResponse(m_request.requestId(), ResponseError());
}

// Whether there is a thumbnail is decided by the read itself, not by the mark in the record. The
// buffer is sent only when the read succeeded; otherwise the answer carries an error and an empty
// image.
Response *AttachmentThumbnailRequestHandler::handle()
{
    const qint64 attachmentId = m_request.attachmentId();
    QByteArray data;
    if (!m_server->attachmentFileStorage()->readAttachmentThumbnail(attachmentId, &data)) {
        return new AttachmentThumbnailResponse(m_request.requestId(),
                                               ResponseError(QStringLiteral("Cannot read attachment thumbnail")),
                                               attachmentId, QByteArray());
    }
    return new AttachmentThumbnailResponse(m_request.requestId(), ResponseError(), attachmentId, data);
}

Response *AttachmentThumbnailRequestHandler::failureResponse(const ResponseError &failure) const
{
    return new AttachmentThumbnailResponse(m_request.requestId(), failure, m_request.attachmentId(), QByteArray());
}

} // namespace network_message_processor_impl
