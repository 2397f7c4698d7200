#pragma once

// How the user lists of the lookup and import messages travel: one ByteArray element holding an argument list
// with one ByteArray per record. A list the serializer refuses fails the message.
//
// The element is handed to the serializer in place, without a copy of its own: the serializer copies each record
// out of it, so the bytes of a response with a thousand users are copied once, not twice.

#include "message_wires.h"
#include "user.h"
#include "user_set.h"
#include "user_to_import.h"
#include "users_to_import_serializer.h"
#include "user_serializer.h"

#include <QList>
#include <QString>

namespace client_server_protocol {

// Users in the order sent (a search result, ranked).
using UserListWire = SerializedWire<QList<User>, client_server_protocol_impl::UserSerializer>;

// Users by ascending id: a received list is sorted and cleared of repeated ids.
struct UserSetWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const UserSet &users);
    static UserSet read(ArgReader &reader);
    static QString text(const UserSet &users) { return users.toString(); }
};

// Accounts to create. The records hold passwords in clear text: the messages print only their number.
using UsersToImportWire = SerializedWire<QList<UserToImport>, client_server_protocol_impl::UsersToImportSerializer>;

} // namespace client_server_protocol
