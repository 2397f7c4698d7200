/*
 * Hands out the sorted list's keys as the set of attachment ids.
 */
#include "attachment_set.h"

FlatSet<qint64> AttachmentSet::attachmentIds() const
{
    return keys();
}
