#pragma once

#include "attachment.h"
#include "attachment_set.h"
#include "flat_set.h"
#include "lru_hash.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

class AttachmentDao;

namespace storage_cache_impl {

// The most recently used whole attachments by id (at most MaximumCount), and for every text message asked about
// the ids of all its attachments.
class AttachmentHash
{
public:
    static constexpr qint64 MaximumCount = 1024;

    explicit AttachmentHash(AttachmentDao *wrapped);

    Attachment attachmentByAttachmentId(qint64 attachmentId);
    AttachmentSet attachmentsByTextMessageId(qint64 textMessageId);
    AttachmentSet attachmentsByAttachmentIds(const QList<qint64> &attachmentIds);

    // Drops the attachment and the attachment list of its text message.
    void invalidate(const Attachment &attachment);
    void onInserted(const Attachment &attachment) { invalidate(attachment); }
    void onUpdated(const Attachment &newAttachment, const Attachment &oldAttachment)
    {
        invalidate(oldAttachment);
        invalidate(newAttachment);
    }
    void onDeleted(const Attachment &attachment) { invalidate(attachment); }
    // Drops these attachments and the attachment lists of these text messages, whatever reads saw of them.
    void forget(const FlatSet<qint64> &attachmentIds, const QList<qint64> &textMessageIds);

    // Drops the room's attachments (which of them reads see has changed) and every text message's list, which a list
    // of the room's messages could be without its room being known.
    void dropRoom(qint64 roomId);
    void clear();

    QString toString() const;

private:
    AttachmentDao *m_wrapped;
    LruHash<Attachment> m_hash;
    QHash<qint64, FlatSet<qint64>> m_textMessageIdToAttachmentIdsMap;
};

} // namespace storage_cache_impl
