#pragma once

// The byte form of the account list of an ImportUsersRequest.

#include "user_to_import.h"

#include <QByteArray>
#include <QList>

namespace client_server_protocol_impl {

class UsersToImportSerializer
{
public:
    // Empty bytes are the null record.
    static bool fromByteArray(const QByteArray &bytes, UserToImport *userToImport);
    // Every element must be a real record: bytes that are no list, an element that is no ByteArray, an empty
    // (null) element or an unreadable record fail the whole list.
    static bool fromByteArray(const QByteArray &bytes, QList<UserToImport> *usersToImport);
    static QByteArray toByteArray(const UserToImport &userToImport);
    static QByteArray toByteArray(const QList<UserToImport> &usersToImport);
};

} // namespace client_server_protocol_impl
