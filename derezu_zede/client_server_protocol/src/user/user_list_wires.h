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

#include <QList>
#include <QString>

namespace client_server_protocol {

// Users in the order sent (a search result, ranked).
struct UserListWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const QList<User> &users);
    static QList<User> read(ArgReader &reader);
};

// Users by ascending id: a received list is sorted and cleared of repeated ids.
struct UserSetWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const UserSet &users);
    static UserSet read(ArgReader &reader);
    static QString text(const UserSet &users) { return users.toString(); }
};

// Accounts to create. The records hold passwords in clear text: the messages print only their number.
struct UsersToImportWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const QList<UserToImport> &usersToImport);
    static QList<UserToImport> read(ArgReader &reader);
};

} // namespace client_server_protocol
