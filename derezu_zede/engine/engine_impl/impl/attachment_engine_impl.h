/*
 * Declares the attachment engine that works on the storage's DAOs. Changes are reported through
 * engineEvent, and reads go to the storage each time, so the class holds no attachment data that
 * could grow stale. Its only members are two pointers that the constructor receives.
 */
#pragma once

#include "attachment_engine.h"
#include "text_message.h"

class Engine;
class EngineEvent;
class Storage;

namespace engine_impl {

class AttachmentEngineImpl : public AttachmentEngine
{
    Q_OBJECT

public:
    // engine: the facade, which is also the parent.
    AttachmentEngineImpl(Storage *storage, Engine *engine);

    void createAttachment(const Attachment &attachment) override;
    Attachment createAttachment(qint64 textMessageId, const QString &fileName, qint64 fileSize) override;
    void updateAttachment(const Attachment &attachment) override;
    void updateAttachmentState(qint64 attachmentId, const AttachmentState &attachmentState) override;
    void createOrUpdateAttachments(const QList<Attachment> &attachments) override;
    void deleteAttachmentByAttachmentId(qint64 attachmentId) override;
    void deleteAttachmentsByRoomIdAndRange(qint64 roomId, const EntityIdRange &range) override;
    EngineResult<void> moveAttachmentToAnotherTextMessage(qint64 attachmentId, qint64 textMessageId) override;
    Attachment attachmentByAttachmentId(qint64 attachmentId) override;
    AttachmentSet attachmentsByTextMessageId(qint64 textMessageId) override;
    AttachmentSet attachmentsByAttachmentIds(const QList<qint64> &attachmentIds) override;
    EntityPageList attachmentPagesByRoomId(qint64 roomId, int pageSize) override;
    QByteArray attachmentPagesChecksumByRoomId(qint64 roomId, int pageSize) override;
    EntityIdToLastModifiedMap attachmentIdToLastModifiedByRoomIdAndRange(qint64 roomId,
                                                                         const EntityIdRange &range) override;
    EntityIdToLastModifiedMap attachmentIdToLastModifiedByRoomId(qint64 roomId) override;
    qint64 attachmentCount() override;

signals:
    // Emitted after the rows are written and before the changing method returns. The event is a
    // local object of that method, so a receiver must copy what it wants to keep and must be
    // connected directly.
    void engineEvent(const EngineEvent &event);

private:
    // The null message when absent.
    TextMessage textMessageByTextMessageId(qint64 textMessageId) const;

    // Not freed here: the class declares no destructor and does not adopt the storage, so it has
    // to stay valid as long as the engine is called.
    Storage *m_storage;
    Engine *m_engine;
};

} // namespace engine_impl
