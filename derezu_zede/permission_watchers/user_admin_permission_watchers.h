#pragma once

// The watchers that guard the administration of the server and of user accounts: server-wide settings and
// diagnostics, account status, the administrator role, passwords, profiles, user search, web API access tokens
// and the visibility of other users' personal details. Each decides for its requester from the engine's current
// data and re-decides when the data changes.
//
// "Administrator" always means an active one: a suspended administrator, or one whose deletion runs, is refused
// like any other user.

#include "permission_watcher.h"

#include "entity_enumerations.h"

#include <QList>

// Every administrative request without an entity of its own: server options, diagnostics, crash reports, basic
// and personal permissions, user creation and import, renaming users.
class AdminActionPermissionWatcher : public PermissionWatcher
{
public:
    AdminActionPermissionWatcher(qint64 requesterUserId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;
};

// Moving another user's account from one status to another. The target's current status must be one of the
// allowed ones and the move one that UserStatus allows.
class SetUserStatusPermissionWatcher : public PermissionWatcher
{
public:
    SetUserStatusPermissionWatcher(qint64 targetUserId, const QList<UserStatus> &allowedCurrentStatuses,
                                   const UserStatus &newStatus, qint64 requesterUserId, Engine *engine,
                                   QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_targetUserId;
    QList<UserStatus> m_allowedCurrentStatuses;
    UserStatus m_newStatus;
};

// Giving another user the administrator role or taking it away. The requested role follows the requester in the
// constructor, as the request handling has always passed it.
class SetUserAdminRolePermissionWatcher : public PermissionWatcher
{
public:
    SetUserAdminRolePermissionWatcher(qint64 targetUserId, qint64 requesterUserId, bool isAdmin, Engine *engine,
                                      QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_targetUserId;
    bool m_isAdmin;
};

// Setting a password: any existing account's for an administrator; otherwise only one's own, when one is forced
// to change it or has the global permission to change it.
class SetUserPasswordPermissionWatcher : public PermissionWatcher
{
public:
    SetUserPasswordPermissionWatcher(qint64 targetUserId, qint64 requesterUserId, Engine *engine,
                                     QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_targetUserId;
};

// Changing a profile's fields or picture: one's own, or anybody's for an administrator; nobody's while the
// account is being deleted.
class UpdateUserProfilePermissionWatcher : public PermissionWatcher
{
public:
    UpdateUserProfilePermissionWatcher(qint64 targetUserId, qint64 requesterUserId, Engine *engine,
                                       QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_targetUserId;
};

// Searching users serves only to find partners for new rooms: allowed to whoever may create some kind of room.
class SearchUserPermissionWatcher : public PermissionWatcher
{
public:
    SearchUserPermissionWatcher(qint64 requesterUserId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;
};

// Renewing a web API access token: any existing user's for an administrator, one's own with the global
// permission.
class CanRenewWebApiAccessTokenPermissionWatcher : public PermissionWatcher
{
public:
    CanRenewWebApiAccessTokenPermissionWatcher(qint64 targetUserId, qint64 requesterUserId, Engine *engine,
                                               QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_targetUserId;
};

// Asked by the handlers that return other users' records: without it they leave out the personal details.
class CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher : public PermissionWatcher
{
public:
    CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher(qint64 requesterUserId, Engine *engine,
                                                               QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;
};
