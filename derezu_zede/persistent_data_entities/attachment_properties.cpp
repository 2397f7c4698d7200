/*
 * Defines the record key that the header's field list names, ahead of the codec macro.
 */
#include "attachment_properties.h"

namespace {

constexpr qint16 HasThumbnailKey = 1;

} // namespace

TESMAR_PROPERTY_RECORD_CODEC(AttachmentProperties)
