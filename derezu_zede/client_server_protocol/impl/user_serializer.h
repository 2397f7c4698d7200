#pragma once

// The byte forms of user accounts inside messages.

#include "user.h"

#include <QByteArray>
#include <QList>

namespace client_server_protocol_impl {

class UserSerializer
{
public:
    static bool fromByteArray(const QByteArray &bytes, User *user);
    // In the order of the bytes; an empty element is a null user.
    static bool fromByteArray(const QByteArray &bytes, QList<User> *users);
    // The password hash never leaves the server: its element is written empty.
    static QByteArray toByteArray(const User &user);
    static QByteArray toByteArray(const QList<User> &users);
};

} // namespace client_server_protocol_impl
