/*
 * Moves a user set through a message as a serialized list.
 */
#include "user_list_wires.h"

using client_server_protocol_impl::UserSerializer;

namespace client_server_protocol {

void UserSetWire::write(ArgList &args, const UserSet &users)
{
    args.appendByteArray(UserSerializer::toByteArray(users.users()));
}

UserSet UserSetWire::read(ArgReader &reader)
{
    // Reading goes through the plain list; building the set restores order.
    return UserSet(UserListWire::read(reader));
}

} // namespace client_server_protocol
