/*
 * Builds the debug texts; RoomPictureProperties has no fields, so only its name is given.
 */
#include "room_picture.h"

#include "to_string_builder.h"

QString RoomPictureProperties::toString() const
{
    static const QString className = QStringLiteral("RoomPictureProperties");
    return ToStringBuilder(className).toString();
}

TESMAR_VALUE_TO_STRING_FROM_FIELDS(RoomPicture)
