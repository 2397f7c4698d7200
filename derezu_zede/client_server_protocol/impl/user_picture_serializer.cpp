#include "user_picture_serializer.h"

#include "arg_reader.h"

#include <QDebug>

namespace client_server_protocol_impl {

bool UserPictureSerializer::fromByteArray(const QByteArray &bytes, UserPicture *picture)
{
    if (bytes.isEmpty()) {
        *picture = UserPicture();
        return true;
    }
    ArgReader reader(bytes);
    const qint64 userId = reader.readInt64();
    const QByteArray imageData = reader.readByteArray();
    reader.readByteArray(); // properties: any bytes, no fields
    const qint64 createdUtcMillis = reader.readInt64();
    const qint64 lastModifiedUtcMillis = reader.readInt64();
    if (reader.hasError()) {
        qCritical().noquote() << reader.errorText();
        return false;
    }
    *picture = UserPicture(userId, imageData, UserPictureProperties(), createdUtcMillis, lastModifiedUtcMillis);
    return true;
}

} // namespace client_server_protocol_impl
