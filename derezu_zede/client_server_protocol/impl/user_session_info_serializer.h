#pragma once

// The byte forms of user session descriptions inside messages.

#include "user_session_info.h"
#include "user_session_info_list.h"

#include <QByteArray>

namespace client_server_protocol_impl {

class UserSessionInfoSerializer
{
public:
    static bool fromByteArray(const QByteArray &bytes, UserSessionInfo *userSessionInfo);
    // In the order of the bytes; an empty element is a null info.
    static bool fromByteArray(const QByteArray &bytes, UserSessionInfoList *userSessionInfos);
    static QByteArray toByteArray(const UserSessionInfo &userSessionInfo);
    static QByteArray toByteArray(const UserSessionInfoList &userSessionInfos);
};

} // namespace client_server_protocol_impl
