#pragma once

#include "attachment.h"
#include "flat_set.h"
#include "sorted_entity_list.h"

#include <QList>

namespace entity_set_impl {
struct AttachmentIdOf {
    qint64 operator()(const Attachment &attachment) const { return attachment.attachmentId(); }
};
} // namespace entity_set_impl

// Attachments ascending by attachment id, one per id. Of several attachments with one id in a given list, the
// first one survives.
class AttachmentSet : public SortedEntityList<Attachment, entity_set_impl::AttachmentIdOf>
{
public:
    AttachmentSet() = default;
    explicit AttachmentSet(const QList<Attachment> &attachments)
        : SortedEntityList(attachments)
    {
    }

    const QList<Attachment> &attachments() const { return m_list; }

    FlatSet<qint64> attachmentIds() const;
};
