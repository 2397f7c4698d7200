#pragma once

#include "user_session_info.h"

#include <QList>

// The sessions of one user as a UserSessionInfosResponse lists them, in the order given.
class UserSessionInfoList
{
public:
    UserSessionInfoList() = default;
    explicit UserSessionInfoList(const QList<UserSessionInfo> &userSessionInfos)
        : m_userSessionInfos(userSessionInfos)
    {
    }

    const QList<UserSessionInfo> &userSessionInfos() const { return m_userSessionInfos; }
    qsizetype size() const { return m_userSessionInfos.size(); }

    friend bool operator==(const UserSessionInfoList &, const UserSessionInfoList &) = default;

private:
    QList<UserSessionInfo> m_userSessionInfos;
};
