#include "user_serializer.h"

#include "entity_fields_codec.h"
#include "entity_list_reader.h"

namespace client_server_protocol_impl {

// A password hash is as good as the password against a server that compares hashes: it never leaves the server.
// The layout keeps its element, written empty; what a peer sends there is read as sent.
struct WithheldTextWire : EntityWire<QString> {
    using Sent = QString;
    static QString sent(const QString &) { return QString(); }
};

template <>
struct EntityFieldWire<User, QString, "passwordHash"> {
    using Wire = WithheldTextWire;
};

} // namespace client_server_protocol_impl

TESMAR_ENTITY_FIELDS_CODEC(User)

namespace client_server_protocol_impl {

bool UserSerializer::fromByteArray(const QByteArray &bytes, User *user)
{
    return readEntity(bytes, user);
}

bool UserSerializer::fromByteArray(const QByteArray &bytes, QList<User> *users)
{
    return EntityListReader::readEntities<User>(bytes, users, &UserSerializer::fromByteArray);
}

QByteArray UserSerializer::toByteArray(const User &user)
{
    return writeEntity(user);
}

QByteArray UserSerializer::toByteArray(const QList<User> &users)
{
    return writeEntityList<User>(users);
}

} // namespace client_server_protocol_impl
