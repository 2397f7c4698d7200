#pragma once

// Combine layers of permission sets into one set, field by field. A later layer overrides an earlier one and
// Inherited passes the earlier decision through. A restrictive room layer may only deny or pass through, and
// the layer after it cannot grant what the layers before it denied: a room can only take away what the
// server grants, and a member's personal set can give back what the room took away, but not what the server
// denies.

#include "global_permissions.h"
#include "room_permissions.h"

#include <QList>

// The layers of one permission field.
class PermissionStateResolver
{
public:
    // Appends the layer's value, corrected to what the layers before it allow (the first layer stands as is).
    void add(const PermissionState &value, bool isRestrictive);
    // The states the newest of at least two layers may hold.
    QList<PermissionState> allowedStates() const;
    // The value of the last layer that is not Inherited, Inherited when there is none.
    PermissionState resolve() const;

private:
    QList<PermissionState> m_layers;
    QList<bool> m_isRestrictiveFlags;
};

class GlobalPermissionsResolver
{
public:
    void add(const GlobalPermissions &layer);
    GlobalPermissions resolve() const;

private:
    QList<GlobalPermissions> m_layers;
};

class RoomPermissionsResolver
{
public:
    void add(const RoomPermissions &layer, bool isRestrictive);
    RoomPermissions resolve() const;

private:
    QList<RoomPermissions> m_layers;
    QList<bool> m_isRestrictiveFlags;
};
