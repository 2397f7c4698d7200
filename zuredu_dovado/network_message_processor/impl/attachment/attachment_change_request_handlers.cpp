/*
 * Carries out the changes to attachment records that clients ask for, and keeps the owning text
 * message in step when a file is added or removed. Each handle() reads the current records from
 * the engine, returns a refusal as soon as a check fails, and writes only after its checks have
 * passed. Creating and deleting then take a second step on the message through changeTextMessage;
 * a refusal there is logged and does not alter the answer. Refusal texts travel as strings in
 * which empty means no objection, and a default ResponseError stands for success.
 */
#include "attachment/attachment_change_request_handlers.h"

#include "attachment/attachment_handler_util.h"
#include "text_message/text_message_handler_util.h"

#include "attachment_engine.h"
#include "create_attachment_response.h"
#include "engine.h"
#include "engine_text.h"
#include "text_message.h"
#include "text_message_engine.h"
#include "text_message_permission_watchers.h"
#include "zuredu_dovado.h"

#include <QDebug>

using namespace client_server_protocol;

namespace network_message_processor_impl {

// Checks run from the cheapest to those that need the engine: size, file name, then the number of
// attachments on the message. A refusal at any of them answers with a null Attachment, so the
// reason appears only in the log.
Response *CreateAttachmentRequestHandler::handle()
{
    const quint32 requestId = m_request.requestId();
    if (m_request.fileSize() < 0) {
        // admitLogLine() decides only whether the refusal is logged; the answer is the same either
        // way.
        if (admitLogLine())
            qWarning() << "CreateAttachmentRequest refused: negative fileSize" << m_request.fileSize();
        return new CreateAttachmentResponse(requestId, Attachment());
    }
    const QString fileNameError = AttachmentHandlerUtil::fileNameError(m_request.fileName());
    if (!fileNameError.isEmpty()) {
        if (admitLogLine())
            qWarning().noquote() << "CreateAttachmentRequest refused:" << fileNameError;
        return new CreateAttachmentResponse(requestId, Attachment());
    }
    Engine *engine = m_server->engine();
    TextMessageEngine *textMessageEngine = engine->textMessageEngine();
    // The engine looks the message up and creates nothing for a missing one.
    const qint64 textMessageId = m_request.textMessageId() == CreateAttachmentRequest::LatestTextMessageOfUser
        ? textMessageEngine->latestTextMessageByUserIdAndRoomId(m_userId, m_request.roomId()).textMessageId()
        : m_request.textMessageId();
    // The count is taken for the resolved id, so this has to come after LatestTextMessageOfUser
    // has been replaced by a real message.
    const QString countRefusal = AttachmentHandlerUtil::attachmentCountRefusal(engine, textMessageId);
    if (!countRefusal.isEmpty()) {
        if (admitLogLine())
            qWarning().noquote() << "CreateAttachmentRequest refused:" << countRefusal;
        return new CreateAttachmentResponse(requestId, Attachment());
    }
    const Attachment attachment =
        engine->attachmentEngine()->createAttachment(textMessageId, m_request.fileName(), m_request.fileSize());
    // A null result means that no record was created, so there is no message to mark as changed
    // and the handler stops here.
    if (attachment.isNull()) {
        qCritical() << "Attempt to create attachments for non-existent TextMessage.";
        return new CreateAttachmentResponse(requestId, Attachment());
    }
    // The message changed and its author has seen it; what the others have read stays read. A message sent with
    // several files gets them one after the other, and a member who read it after the first must not find it
    // unread again after the last.
    const qint64 requester = m_userId;
    // The attachment exists all the same, and the answer says so; a refusal is only logged.
    textMessageEngine
        ->changeTextMessage(attachment.textMessageId(),
                            [requester](const TextMessage &stored) {
                                // One clock reading serves both the read timestamp and the
                                // modification time. With now = 5000 both become 5000; two
                                // separate readings could give a read at 5000 and a change at
                                // 5001, and the requester's own upload would look unread to them.
                                const qint64 now = TextMessageHandlerUtil::nowUtcMillis();
                                TextMessageProperties properties = stored.properties();
                                properties.textMessageReadTimestamps().insert(requester, now);
                                TextMessage changed = TextMessageHandlerUtil::withProperties(stored, properties);
                                changed.setLastModifiedUtcMillis(now);
                                return std::optional<TextMessage>(changed);
                            })
        .refusal()
        .log();
    // The client gets the record as createAttachment returned it, which carries the id that its
    // later requests for this attachment need.
    return new CreateAttachmentResponse(requestId, attachment);
}

// The order matters: the message id is taken from the record before the record is deleted, and
// what is left on the message is looked up only afterwards. The result is either a deleted message
// or one marked as modified, never both.
Response *DeleteAttachmentRequestHandler::handle()
{
    const qint64 attachmentId = m_request.attachmentId();
    Engine *engine = m_server->engine();
    AttachmentEngine *attachmentEngine = engine->attachmentEngine();
    const Attachment attachment = attachmentEngine->attachmentByAttachmentId(attachmentId);
    if (attachment.isNull())
        return new DeleteAttachmentResponse(m_request.requestId(),
                                            ResponseError(EngineText::attachmentNotFound(attachmentId)));
    TextMessageEngine *textMessageEngine = engine->textMessageEngine();
    const qint64 textMessageId = attachment.textMessageId();
    attachmentEngine->deleteAttachmentByAttachmentId(attachmentId);
    // An attachment whose message is gone leaves nothing further to change.
    const TextMessage textMessage = textMessageEngine->textMessageByTextMessageId(textMessageId);
    if (textMessage.isNull())
        return new DeleteAttachmentResponse(m_request.requestId(), ResponseError());
    // The message goes with its last file only for one who may delete it.
    const bool mayDeleteTextMessage =
        DeleteTextMessagePermissionWatcher(textMessageId, m_userId, engine).permission().isGranted();
    // This holds only because the attachment is already deleted: a message without text whose
    // single file was just removed now lists none and counts as emptied. With two files one
    // remains, and with any text at all, the message is kept.
    const bool isEmptied = textMessage.text().isEmpty()
        && attachmentEngine->attachmentsByTextMessageId(textMessageId).attachments().isEmpty();
    // An emptied message whose requester may not delete it falls through to the change below and
    // stays, without text or files.
    if (isEmptied && mayDeleteTextMessage) {
        textMessageEngine->deleteTextMessageByTextMessageId(textMessageId);
        return new DeleteAttachmentResponse(m_request.requestId(), ResponseError());
    }
    const qint64 requester = m_userId;
    // The attachment is gone whatever became of its message, and the answer says so; a refusal is only logged.
    textMessageEngine
        ->changeTextMessage(textMessageId,
                            [requester](TextMessage stored) {
                                // The lambda takes the message by value, so this edits a copy; the
                                // change reaches the engine through the returned optional.
                                stored.markAsModifiedBy(requester);
                                return std::optional<TextMessage>(stored);
                            })
        .refusal()
        .log();
    return new DeleteAttachmentResponse(m_request.requestId(), ResponseError());
}

// The limit is checked for the receiving message before the move, since the move adds one to it.
// For example, moving from message 7 to 9 asks about 9, while moving from 7 to 7 skips the check
// and goes straight to the engine.
Response *MoveAttachmentToAnotherTextMessageRequestHandler::handle()
{
    Engine *engine = m_server->engine();
    const qint64 into = m_request.textMessageIdToMoveInto();
    // One moved within its own message adds none to it.
    if (engine->attachmentEngine()->attachmentByAttachmentId(m_request.attachmentIdToBeMoved()).textMessageId()
        != into) {
        const QString countRefusal = AttachmentHandlerUtil::attachmentCountRefusal(engine, into);
        if (!countRefusal.isEmpty())
            return new MoveAttachmentToAnotherTextMessageResponse(m_request.requestId(), ResponseError(countRefusal));
    }
    const EngineResult<void> moved =
        engine->attachmentEngine()->moveAttachmentToAnotherTextMessage(m_request.attachmentIdToBeMoved(), into);
    // logIfRefused() both writes the log line and tells whether the move was refused, so the same
    // refusal is logged and sent to the client.
    if (moved.logIfRefused())
        return new MoveAttachmentToAnotherTextMessageResponse(m_request.requestId(),
                                                              ResponseError(moved.refusal().text()));
    return new MoveAttachmentToAnotherTextMessageResponse(m_request.requestId(), ResponseError());
}

// The record is looked up first, so a missing attachment is reported as such even when the new
// name is also unacceptable.
Response *RenameAttachmentRequestHandler::handle()
{
    const qint64 attachmentId = m_request.attachmentId();
    AttachmentEngine *attachmentEngine = m_server->engine()->attachmentEngine();
    const Attachment attachment = attachmentEngine->attachmentByAttachmentId(attachmentId);
    if (attachment.isNull())
        return new RenameAttachmentResponse(m_request.requestId(),
                                            ResponseError(EngineText::attachmentNotFound(attachmentId)));
    const QString &fileName = m_request.attachmentFileName();
    // Emptiness needs its own check, because AttachmentFileName::error accepts the empty name and
    // leaves that decision to its callers.
    if (fileName.isEmpty())
        return new RenameAttachmentResponse(m_request.requestId(),
                                            ResponseError(QStringLiteral("Attachment filename cannot be empty")));
    const QString fileNameError = AttachmentHandlerUtil::fileNameError(fileName);
    if (!fileNameError.isEmpty())
        return new RenameAttachmentResponse(m_request.requestId(), ResponseError(fileNameError));
    // The stored record is replaced by a copy that differs in its name; the file's content is not
    // touched here.
    attachmentEngine->updateAttachment(AttachmentHandlerUtil::withFileName(attachment, fileName));
    return new RenameAttachmentResponse(m_request.requestId(), ResponseError());
}

// The checks narrow from the attachment to the requested state: it must exist, must not be
// finished, the state must be one that a client may set, and reopening an upload has a condition
// of its own.
Response *UpdateAttachmentStateRequestHandler::handle()
{
    AttachmentEngine *attachmentEngine = m_server->engine()->attachmentEngine();
    const Attachment attachment = attachmentEngine->attachmentByAttachmentId(m_request.attachmentId());
    if (attachment.isNull())
        return new UpdateAttachmentStateResponse(
            m_request.requestId(), ResponseError(QStringLiteral("Attachment not found by attachmentId.")));
    // This comes before the requested state is even read, so a finished attachment refuses every
    // request, including one that names the state it already has.
    if (attachment.attachmentState() == AttachmentState::ReadyForDownloadFromServerToClient)
        return new UpdateAttachmentStateResponse(
            m_request.requestId(), ResponseError(QStringLiteral("AttachmentState is in it's final state.")));
    const AttachmentState state = m_request.attachmentState();
    if (!state.isClientSide()) {
        return new UpdateAttachmentStateResponse(
            m_request.requestId(),
            ResponseError(QStringLiteral("AttachmentState %1 is set by the server only").arg(state.name())));
    }
    // Only a return to the upload in progress asks reopeningRefusal; the other client-side states
    // are stored directly. SetAttachmentFileChecksumRequestHandler asks the same function before
    // it opens an upload, so both ways into this state follow one rule.
    if (state == AttachmentState::UploadFromClientToServerInProgress) {
        const QString refusal = AttachmentHandlerUtil::reopeningRefusal(attachment);
        if (!refusal.isEmpty())
            return new UpdateAttachmentStateResponse(m_request.requestId(), ResponseError(refusal));
    }
    attachmentEngine->updateAttachmentState(attachment.attachmentId(), state);
    return new UpdateAttachmentStateResponse(m_request.requestId(), ResponseError());
}

} // namespace network_message_processor_impl
