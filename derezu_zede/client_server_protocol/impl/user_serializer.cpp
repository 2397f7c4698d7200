#include "user_serializer.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "entity_list_reader.h"

#include <QDebug>

namespace client_server_protocol_impl {

bool UserSerializer::fromByteArray(const QByteArray &bytes, User *user)
{
    if (bytes.isEmpty()) {
        *user = User();
        return true;
    }
    ArgReader reader(bytes);
    const qint64 userId = reader.readInt64();
    const QString userName = reader.readString();
    const QString passwordHash = reader.readString();
    const qint8 status = reader.readInt8();
    const bool isAdmin = reader.readBool();
    const QByteArray properties = reader.readByteArray();
    const qint64 createdUtcMillis = reader.readInt64();
    const qint64 lastModifiedUtcMillis = reader.readInt64();
    if (reader.hasError()) {
        qCritical().noquote() << reader.errorText();
        return false;
    }
    *user = User(userId, userName, passwordHash, UserStatus::fromInt(status), isAdmin,
                 UserProperties::fromByteArray(properties), createdUtcMillis, lastModifiedUtcMillis);
    return true;
}

bool UserSerializer::fromByteArray(const QByteArray &bytes, QList<User> *users)
{
    return EntityListReader::readEntities<User>(bytes, users, &UserSerializer::fromByteArray);
}

QByteArray UserSerializer::toByteArray(const User &user)
{
    if (user.isNull())
        return QByteArray();
    ArgList args;
    args.appendInt64(user.userId());
    args.appendString(user.userName());
    // A password hash is as good as the password against a server that compares hashes: never send it.
    args.appendString(QString());
    args.appendInt8(static_cast<qint8>(user.status().toInt()));
    args.appendBool(user.isAdmin());
    args.appendByteArray(user.properties().toByteArray());
    args.appendInt64(user.createdUtcMillis());
    args.appendInt64(user.lastModifiedUtcMillis());
    return args.toByteArray();
}

QByteArray UserSerializer::toByteArray(const QList<User> &users)
{
    return EntityListWriter::writeEntities<User>(users, &UserSerializer::toByteArray);
}

} // namespace client_server_protocol_impl
