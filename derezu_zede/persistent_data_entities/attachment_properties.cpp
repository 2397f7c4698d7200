#include "attachment_properties.h"

#include "arg_map.h"
#include "property_record_writer.h"
#include "to_string_builder.h"

namespace {

constexpr qint16 HasThumbnailKey = 1;

} // namespace

QByteArray AttachmentProperties::toByteArray() const
{
    PropertyRecordWriter writer(1, 10);
    writer.writeBool(HasThumbnailKey, m_hasThumbnail);
    return writer.toByteArray();
}

AttachmentProperties AttachmentProperties::fromByteArray(const QByteArray &bytes)
{
    AttachmentProperties result;
    ArgMap map;
    if (ArgMap::fromByteArray(bytes, &map))
        result.m_hasThumbnail = map.boolValue(HasThumbnailKey, false);
    return result;
}

QString AttachmentProperties::toString() const
{
    ToStringBuilder builder(QStringLiteral("AttachmentProperties"));
    builder.addBool(QStringLiteral("m_hasThumbnail"), m_hasThumbnail);
    return builder.toString();
}
