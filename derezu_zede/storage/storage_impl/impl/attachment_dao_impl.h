/*
 * Declares the AttachmentDao implementation that works on the ATTACHMENT table. Constructing an
 * object sets up the table through the given DaoContext, and the methods then run their statements
 * through that same context. The private helpers hold what several public methods share: turning a
 * row into an Attachment, gathering id and time pairs, and running a delete by one id.
 */
#pragma once

#include "attachment_dao.h"

// Declared outside storage_impl because the cursor class is global; inside the namespace the name
// would mean a different class.
class SQLiteStatementCursor;

namespace storage_impl {

class DaoContext;

class AttachmentDaoImpl : public AttachmentDao
{
public:
    explicit AttachmentDaoImpl(DaoContext *context);

    qint64 nextAttachmentId() override;
    qint64 nextAttachmentId(const std::function<bool(qint64)> &isFree) override;
    void insertAttachment(const Attachment &attachment) override;
    void updateAttachment(const Attachment &attachment) override;
    void deleteAttachmentByAttachmentId(qint64 attachmentId) override;
    void deleteAttachmentsByRoomId(qint64 roomId) override;
    Attachment selectAttachmentByAttachmentId(qint64 attachmentId) override;
    AttachmentSet selectAttachmentsByTextMessageId(qint64 textMessageId) override;
    AttachmentSet selectAttachmentsByAttachmentIds(const QList<qint64> &attachmentIds) override;
    EntityIdToLastModifiedMap selectAttachmentIdToLastModifiedByRoomIdAndRange(qint64 roomId,
                                                                              const EntityIdRange &range) override;
    EntityIdToLastModifiedMap selectAttachmentIdToLastModifiedByRoomId(qint64 roomId) override;
    FlatSet<qint64> selectAttachmentIdsByUserId(qint64 userId) override;
    void deleteAttachmentsByTextMessageId(qint64 textMessageId) override;
    void deleteAttachmentsByUserId(qint64 userId) override;
    FlatSet<qint64> selectAllAttachmentIdsByTextMessageIds(const QList<qint64> &textMessageIds) override;
    void deleteAttachmentsByTextMessageIds(const QList<qint64> &textMessageIds) override;
    QByteArray selectAttachmentPagesChecksumByRoomId(qint64 roomId, int attachmentsPerPage) override;
    qint64 selectAttachmentCount() override;

private:
    // Expects a cursor already standing on a row, that is, after nextRow() returned true.
    static Attachment fromRow(SQLiteStatementCursor &cursor);
    static EntityIdToLastModifiedMap readIdToLastModified(SQLiteStatementCursor &cursor);
    void execWithId(const char *sql, qint64 id);

    // Not owned: the class does not delete it, so the context has to outlive this object.
    DaoContext *m_context;
};

} // namespace storage_impl
