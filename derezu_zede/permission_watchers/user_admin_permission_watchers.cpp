/*
 * Decides who may administer accounts, change passwords and profiles, search users, renew web API
 * access tokens and see personal details. A constructor stores the parameters of the request and
 * then calls updatePermission(), so a watcher holds a decision as soon as it exists. The rules in
 * determinePermission() only read: the requester's rights come from the base class, the target's
 * record from the user engine, fetched anew at each decision. They run as a chain of early
 * refusals, so the order of the checks settles which refusal a requester gets to see.
 */
#include "user_admin_permission_watchers.h"

#include "engine.h"
#include "engine_text.h"
#include "user.h"
#include "user_engine.h"

// ---- AdminActionPermissionWatcher ----

AdminActionPermissionWatcher::AdminActionPermissionWatcher(qint64 requesterUserId, Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
{
    // This call belongs in the constructor of the concrete class: while the base constructor runs,
    // a virtual call can't reach the override of determinePermission() below.
    updatePermission();
}

// The copy is built from the same parameters and decides for itself; the decision held here is not
// handed over. The new watcher belongs to the given parent, or to the caller when that is null.
PermissionWatcher *AdminActionPermissionWatcher::clone(QObject *parent) const
{
    return new AdminActionPermissionWatcher(requesterUserId(), engine(), parent);
}

Permission AdminActionPermissionWatcher::determinePermission() const
{
    if (isRequesterActiveAdmin())
        return Permission::granted();
    return Permission::denied(QStringLiteral("Admin rights required"));
}

// ---- SetUserStatusPermissionWatcher ----

SetUserStatusPermissionWatcher::SetUserStatusPermissionWatcher(qint64 targetUserId,
                                                               const QList<UserStatus> &allowedCurrentStatuses,
                                                               const UserStatus &newStatus, qint64 requesterUserId,
                                                               Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_targetUserId(targetUserId)
    , m_allowedCurrentStatuses(allowedCurrentStatuses)
    , m_newStatus(newStatus)
{
    // Must stay after the member initializers, because the rule reads the target, the allowed
    // statuses and the new status.
    updatePermission();
}

PermissionWatcher *SetUserStatusPermissionWatcher::clone(QObject *parent) const
{
    return new SetUserStatusPermissionWatcher(m_targetUserId, m_allowedCurrentStatuses, m_newStatus, requesterUserId(),
                                              engine(), parent);
}

// Five checks in a row, the requester's before the target's. The refusals that describe the
// target, with its name and status, are thus reached only by active administrators.
Permission SetUserStatusPermissionWatcher::determinePermission() const
{
    // Anybody else gets the same refusal without a text, whether or not the target exists.
    if (!isRequesterActiveAdmin())
        return Permission::denied();
    // Compares ids only, so it needs no lookup. It also keeps an administrator from ending his own
    // active status by this way.
    if (m_targetUserId == requesterUserId())
        return Permission::denied(QStringLiteral("You can't set user status for yourself."));
    const User target = engine()->userEngine()->userByUserId(m_targetUserId);
    if (target.isNull())
        return Permission::denied(EngineText::userNotFound(m_targetUserId));
    const UserStatus current = target.status();
    // The list is the caller's own restriction and comes on top of the transition rule below. With
    // a list holding only DeletionInProgress, a target in another status is refused here, even if
    // its move to the new status were allowed. An empty list refuses every target.
    if (!m_allowedCurrentStatuses.contains(current))
        return Permission::denied(QStringLiteral("Wrong current UserStatus: ") + current.name());
    if (!current.isTransitionAllowed(m_newStatus.value())) {
        return Permission::denied(QStringLiteral("Wrong user status transition for user ") + target.displayName()
                                  + QStringLiteral(": from ") + current.name() + QStringLiteral(" to ")
                                  + m_newStatus.name());
    }
    return Permission::granted();
}

// ---- SetUserAdminRolePermissionWatcher ----

SetUserAdminRolePermissionWatcher::SetUserAdminRolePermissionWatcher(qint64 targetUserId, qint64 requesterUserId,
                                                                     bool isAdmin, Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_targetUserId(targetUserId)
    , m_isAdmin(isAdmin)
{
    updatePermission();
}

PermissionWatcher *SetUserAdminRolePermissionWatcher::clone(QObject *parent) const
{
    // The requester goes before the role here. An id and a bool convert into each other silently,
    // so swapped arguments would still compile.
    return new SetUserAdminRolePermissionWatcher(m_targetUserId, requesterUserId(), m_isAdmin, engine(), parent);
}

Permission SetUserAdminRolePermissionWatcher::determinePermission() const
{
    if (!isRequesterActiveAdmin())
        return Permission::denied();
    if (m_targetUserId == requesterUserId())
        return Permission::denied(QStringLiteral("You can't enable or disable the admin role for yourself."));
    const User target = engine()->userEngine()->userByUserId(m_targetUserId);
    if (target.isNull())
        return Permission::denied(EngineText::userNotFound(m_targetUserId));
    // A request that would change nothing is refused, with a text for either direction. For
    // m_isAdmin true, a target that is admin is refused and one that is not passes. Once the role
    // has been changed as asked, a new decision of the same watcher is therefore a refusal.
    if (target.isAdmin() == m_isAdmin) {
        return Permission::denied(m_isAdmin ? QStringLiteral("The user already is admin")
                                            : QStringLiteral("The user already is not admin"));
    }
    return Permission::granted();
}

// ---- SetUserPasswordPermissionWatcher ----

SetUserPasswordPermissionWatcher::SetUserPasswordPermissionWatcher(qint64 targetUserId, qint64 requesterUserId,
                                                                   Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_targetUserId(targetUserId)
{
    updatePermission();
}

PermissionWatcher *SetUserPasswordPermissionWatcher::clone(QObject *parent) const
{
    return new SetUserPasswordPermissionWatcher(m_targetUserId, requesterUserId(), engine(), parent);
}

Permission SetUserPasswordPermissionWatcher::determinePermission() const
{
    // Kept in a variable because it counts twice: it lifts the restriction to one's own account,
    // and later it grants without a look at the target's properties.
    const bool isAdmin = isRequesterActiveAdmin();
    // From here on a requester who is no administrator is the target himself, so the checks below
    // that read the target's properties and the requester's permissions speak of the same user.
    if (!isAdmin && m_targetUserId != requesterUserId())
        return Permission::denied();
    // An id from the client that names nobody is refused, for administrators too.
    const User target = engine()->userEngine()->userByUserId(m_targetUserId);
    if (target.isNull())
        return Permission::denied();
    if (isAdmin)
        return Permission::granted();
    // A user told to replace his password must be able to, whatever the permissions say.
    if (target.properties().isUserForcedToChangeItsPassword())
        return Permission::granted();
    // Reached only for one's own password, without administrator rights and without a forced
    // change.
    if (isGranted(requesterGlobalPermissions().canChangePassword()))
        return Permission::granted();
    return Permission::denied();
}

// ---- UpdateUserProfilePermissionWatcher ----

UpdateUserProfilePermissionWatcher::UpdateUserProfilePermissionWatcher(qint64 targetUserId, qint64 requesterUserId,
                                                                       Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_targetUserId(targetUserId)
{
    updatePermission();
}

PermissionWatcher *UpdateUserProfilePermissionWatcher::clone(QObject *parent) const
{
    return new UpdateUserProfilePermissionWatcher(m_targetUserId, requesterUserId(), engine(), parent);
}

// The target is read before the requester's rights are considered, since the refusal during
// deletion holds for everybody, the owner of the profile included.
Permission UpdateUserProfilePermissionWatcher::determinePermission() const
{
    const User target = engine()->userEngine()->userByUserId(m_targetUserId);
    if (target.isNull())
        return Permission::denied(EngineText::userNotFound(m_targetUserId));
    // The account is about to go: its profile stays as it is, for administrators too.
    if (target.status() == UserStatus::DeletionInProgress)
        return Permission::denied(QStringLiteral("User deletion is in progress."));
    if (m_targetUserId == requesterUserId() || isRequesterActiveAdmin())
        return Permission::granted();
    return Permission::denied();
}

// ---- SearchUserPermissionWatcher ----

SearchUserPermissionWatcher::SearchUserPermissionWatcher(qint64 requesterUserId, Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
{
    updatePermission();
}

PermissionWatcher *SearchUserPermissionWatcher::clone(QObject *parent) const
{
    return new SearchUserPermissionWatcher(requesterUserId(), engine(), parent);
}

Permission SearchUserPermissionWatcher::determinePermission() const
{
    // Both questions are put to one set of permissions. Either kind of room is enough: with
    // private rooms denied and public ones granted, the search is granted.
    const GlobalPermissions permissions = requesterGlobalPermissions();
    if (isGranted(permissions.canCreatePrivateRoom()) || isGranted(permissions.canCreatePublicRoom()))
        return Permission::granted();
    return Permission::denied();
}

// ---- CanRenewWebApiAccessTokenPermissionWatcher ----

CanRenewWebApiAccessTokenPermissionWatcher::CanRenewWebApiAccessTokenPermissionWatcher(qint64 targetUserId,
                                                                                       qint64 requesterUserId,
                                                                                       Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
    , m_targetUserId(targetUserId)
{
    updatePermission();
}

PermissionWatcher *CanRenewWebApiAccessTokenPermissionWatcher::clone(QObject *parent) const
{
    return new CanRenewWebApiAccessTokenPermissionWatcher(m_targetUserId, requesterUserId(), engine(), parent);
}

Permission CanRenewWebApiAccessTokenPermissionWatcher::determinePermission() const
{
    // Administrators are settled entirely within this branch, for their own token too; the global
    // permission below is not consulted for them.
    if (isRequesterActiveAdmin()) {
        // An id from the client that names nobody is refused, as the password rule refuses it.
        if (engine()->userEngine()->userByUserId(m_targetUserId).isNull())
            return Permission::denied();
        return Permission::granted();
    }
    // The effective set already denies renewing wherever changing the password is denied.
    if (m_targetUserId == requesterUserId() && isGranted(requesterGlobalPermissions().canRenewWebApiAccessToken()))
        return Permission::granted();
    // Ends here for another user's token as well as for one's own without the permission.
    // Requester 7 asking for target 9 is refused even if he holds the permission, because it
    // covers only his own token.
    return Permission::denied();
}

// ---- CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher ----

CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher::CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher(
    qint64 requesterUserId, Engine *engine, QObject *parent)
    : PermissionWatcher(requesterUserId, engine, parent)
{
    updatePermission();
}

PermissionWatcher *CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher::clone(QObject *parent) const
{
    return new CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher(requesterUserId(), engine(), parent);
}

// No target takes part in this rule: one decision per requester covers the details of all other
// users.
Permission CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher::determinePermission() const
{
    // Active administrators hold every global permission, this one included.
    if (isGranted(requesterGlobalPermissions().canSeeOtherUsersPropertiesPersonalDetails()))
        return Permission::granted();
    return Permission::denied();
}
