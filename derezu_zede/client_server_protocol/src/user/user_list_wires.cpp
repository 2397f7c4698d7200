#include "user_list_wires.h"

#include "user_serializer.h"
#include "users_to_import_serializer.h"

#include <QByteArray>
#include <QByteArrayView>

using client_server_protocol_impl::UserSerializer;
using client_server_protocol_impl::UsersToImportSerializer;

namespace client_server_protocol {

void UserListWire::write(ArgList &args, const QList<User> &users)
{
    args.appendByteArray(UserSerializer::toByteArray(users));
}

QList<User> UserListWire::read(ArgReader &reader)
{
    return readSerializedInPlace<QList<User>>(reader, [](const QByteArray &bytes, QList<User> *users) {
        return UserSerializer::fromByteArray(bytes, users);
    });
}

void UserSetWire::write(ArgList &args, const UserSet &users)
{
    args.appendByteArray(UserSerializer::toByteArray(users.users()));
}

UserSet UserSetWire::read(ArgReader &reader)
{
    return UserSet(UserListWire::read(reader));
}

void UsersToImportWire::write(ArgList &args, const QList<UserToImport> &usersToImport)
{
    args.appendByteArray(UsersToImportSerializer::toByteArray(usersToImport));
}

QList<UserToImport> UsersToImportWire::read(ArgReader &reader)
{
    return readSerializedInPlace<QList<UserToImport>>(reader, [](const QByteArray &bytes, QList<UserToImport> *users) {
        return UsersToImportSerializer::fromByteArray(bytes, users);
    });
}

} // namespace client_server_protocol
