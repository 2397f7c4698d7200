#pragma once

// The seven permissions that concern the whole messaging space. One set is one layer: the server-wide basic
// set or a user's personal set; Inherited leaves the decision to the layer beneath.

#include "entity_enumerations.h"

#include <QByteArray>
#include <QString>

#include <array>

class GlobalPermissions
{
public:
    static constexpr int FieldCount = 7;

    GlobalPermissions() = default;
    GlobalPermissions(const PermissionState &canCreatePrivateRoom, const PermissionState &canCreatePublicRoom,
                      const PermissionState &canSeeOtherUsersPropertiesPersonalDetails,
                      const PermissionState &canChangePassword, const PermissionState &uiCanSeeTaskBoard,
                      const PermissionState &uiCanSeeMeetingBoard, const PermissionState &canRenewWebApiAccessToken);

    const PermissionState &canCreatePrivateRoom() const { return m_canCreatePrivateRoom; }
    const PermissionState &canCreatePublicRoom() const { return m_canCreatePublicRoom; }
    const PermissionState &canSeeOtherUsersPropertiesPersonalDetails() const
    {
        return m_canSeeOtherUsersPropertiesPersonalDetails;
    }
    const PermissionState &canChangePassword() const { return m_canChangePassword; }
    const PermissionState &uiCanSeeTaskBoard() const { return m_uiCanSeeTaskBoard; }
    const PermissionState &uiCanSeeMeetingBoard() const { return m_uiCanSeeMeetingBoard; }
    const PermissionState &canRenewWebApiAccessToken() const { return m_canRenewWebApiAccessToken; }

    // The fields in declaration order (the order of the constructor, the byte form's keys and the debug text);
    // the resolvers combine layers field by field through them.
    std::array<PermissionState, FieldCount> fields() const;
    static GlobalPermissions fromFields(const std::array<PermissionState, FieldCount> &fields);

    static const GlobalPermissions &allDenied();
    static const GlobalPermissions &allGranted();

    QByteArray toByteArray() const;
    // Reads the byte form, or the older list of two Bool values; false with *out untouched for other bytes.
    static bool fromByteArray(const QByteArray &bytes, GlobalPermissions *out);
    // Empty bytes give all Inherited; bytes that cannot be read give all Denied.
    static GlobalPermissions fromByteArray(const QByteArray &bytes);

    QString toString() const;

    friend bool operator==(const GlobalPermissions &, const GlobalPermissions &) = default;

private:
    PermissionState m_canCreatePrivateRoom;
    PermissionState m_canCreatePublicRoom;
    PermissionState m_canSeeOtherUsersPropertiesPersonalDetails;
    PermissionState m_canChangePassword;
    PermissionState m_uiCanSeeTaskBoard;
    PermissionState m_uiCanSeeMeetingBoard;
    PermissionState m_canRenewWebApiAccessToken;
};
