/*
 * Keeps recently used attachments in a bounded hash and, apart from them, the attachment ids of
 * each text message asked about. A list read resolves its ids through the hash, and whatever has
 * been evicted is loaded again one at a time. Writes are not copied in: they remove the attachment
 * and the affected list, and the next read fetches the current state.
 */
#include "attachment_hash.h"

#include "attachment_dao.h"
#include "to_string_builder.h"

#include <QMap>

namespace storage_cache_impl {

AttachmentHash::AttachmentHash(AttachmentDao *wrapped)
    : m_wrapped(wrapped)
    , m_hash(MaximumCount)
{
}

Attachment AttachmentHash::attachmentByAttachmentId(qint64 attachmentId)
{
    if (const Attachment *held = m_hash.touch(attachmentId))
        return *held;
    // A null answer is not stored, so an id that is not found goes to the database at every call.
    const Attachment loaded = m_wrapped->selectAttachmentByAttachmentId(attachmentId);
    if (!loaded.isNull())
        m_hash.put(attachmentId, loaded);
    return loaded;
}

AttachmentSet AttachmentHash::attachmentsByTextMessageId(qint64 textMessageId)
{
    // An empty id set counts as held too, so a message without attachments is asked about once and
    // then answered from memory until its list is dropped.
    const auto held = m_textMessageIdToAttachmentIdsMap.constFind(textMessageId);
    if (held != m_textMessageIdToAttachmentIdsMap.cend())
        return attachmentsByAttachmentIds(held.value().values());

    const AttachmentSet loaded = m_wrapped->selectAttachmentsByTextMessageId(textMessageId);
    m_textMessageIdToAttachmentIdsMap.insert(textMessageId, loaded.attachmentIds());
    for (const Attachment &attachment : loaded)
        m_hash.put(attachment.attachmentId(), attachment);
    return loaded;
}

AttachmentSet AttachmentHash::attachmentsByAttachmentIds(const QList<qint64> &attachmentIds)
{
    // The map merges repeated ids and orders the result by id: asking for 9, 4, 9 and 5, where 5
    // is not found, yields 4 and 9.
    QMap<qint64, Attachment> found;
    for (const qint64 id : attachmentIds) {
        const Attachment attachment = attachmentByAttachmentId(id);
        if (!attachment.isNull())
            found.insert(id, attachment);
    }
    return AttachmentSet(found.values());
}

void AttachmentHash::invalidate(const Attachment &attachment)
{
    m_hash.remove(attachment.attachmentId());
    m_textMessageIdToAttachmentIdsMap.remove(attachment.textMessageId());
}

void AttachmentHash::forget(const FlatSet<qint64> &attachmentIds, const QList<qint64> &textMessageIds)
{
    for (qint64 attachmentId : attachmentIds)
        m_hash.remove(attachmentId);
    for (qint64 textMessageId : textMessageIds)
        m_textMessageIdToAttachmentIdsMap.remove(textMessageId);
}

void AttachmentHash::dropRoom(qint64 roomId)
{
    m_hash.removeIf([roomId](const Attachment &attachment) { return attachment.roomId() == roomId; });
    m_textMessageIdToAttachmentIdsMap.clear();
}

void AttachmentHash::clear()
{
    m_hash.clear();
    m_textMessageIdToAttachmentIdsMap.clear();
}

QString AttachmentHash::toString() const
{
    ToStringBuilder builder(QStringLiteral("AttachmentHash"));
    builder.add(QStringLiteral("m_hash.size()"), QString::number(m_hash.size()));
    builder.add(QStringLiteral("m_textMessageIdToAttachmentIdsMap.size()"),
                QString::number(m_textMessageIdToAttachmentIdsMap.size()));
    return builder.toString();
}

} // namespace storage_cache_impl
