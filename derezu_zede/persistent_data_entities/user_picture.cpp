#include "user_picture.h"

#include "to_string_builder.h"

QString UserPictureProperties::toString() const
{
    static const QString className = QStringLiteral("UserPictureProperties");
    return ToStringBuilder(className).toString();
}

TESMAR_VALUE_TO_STRING_FROM_FIELDS(UserPicture)
