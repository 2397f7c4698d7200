#include "attachment_set.h"

FlatSet<qint64> AttachmentSet::attachmentIds() const
{
    FlatSet<qint64> ids;
    for (const Attachment &attachment : m_list)
        ids.insert(attachment.attachmentId());
    return ids;
}
