#pragma once

// The property record of an attachment: key 1, whether it has a thumbnail.

#include "property_record_fields.h"

#include <QByteArray>
#include <QString>

class AttachmentProperties
{
#define AttachmentProperties_FIELDS(F) F(bool, hasThumbnail, {}, Value, HasThumbnailKey, setHasThumbnail)
    TESMAR_PROPERTY_RECORD_FIELDS(AttachmentProperties)

public:
    explicit AttachmentProperties(bool hasThumbnail)
        : m_hasThumbnail(hasThumbnail)
    {
    }
};
