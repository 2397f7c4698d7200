#include "global_permissions.h"

#include "arg_list.h"
#include "permission_set_codec.h"
#include "string_util.h"
#include "to_string_builder.h"

namespace {


GlobalPermissions filled(PermissionState::Value value)
{
    std::array<PermissionState, GlobalPermissions::FieldCount> states;
    states.fill(PermissionState(value));
    return GlobalPermissions::fromFields(states);
}

} // namespace

GlobalPermissions::GlobalPermissions(const PermissionState &canCreatePrivateRoom,
                                     const PermissionState &canCreatePublicRoom,
                                     const PermissionState &canSeeOtherUsersPropertiesPersonalDetails,
                                     const PermissionState &canChangePassword,
                                     const PermissionState &uiCanSeeTaskBoard,
                                     const PermissionState &uiCanSeeMeetingBoard,
                                     const PermissionState &canRenewWebApiAccessToken)
    : m_canCreatePrivateRoom(canCreatePrivateRoom)
    , m_canCreatePublicRoom(canCreatePublicRoom)
    , m_canSeeOtherUsersPropertiesPersonalDetails(canSeeOtherUsersPropertiesPersonalDetails)
    , m_canChangePassword(canChangePassword)
    , m_uiCanSeeTaskBoard(uiCanSeeTaskBoard)
    , m_uiCanSeeMeetingBoard(uiCanSeeMeetingBoard)
    , m_canRenewWebApiAccessToken(canRenewWebApiAccessToken)
{
}

std::array<PermissionState, GlobalPermissions::FieldCount> GlobalPermissions::fields() const
{
    return {m_canCreatePrivateRoom, m_canCreatePublicRoom, m_canSeeOtherUsersPropertiesPersonalDetails,
            m_canChangePassword,    m_uiCanSeeTaskBoard,   m_uiCanSeeMeetingBoard,
            m_canRenewWebApiAccessToken};
}

GlobalPermissions GlobalPermissions::fromFields(const std::array<PermissionState, FieldCount> &f)
{
    return GlobalPermissions(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
}

const GlobalPermissions &GlobalPermissions::allDenied()
{
    static const GlobalPermissions value = filled(PermissionState::Denied);
    return value;
}

const GlobalPermissions &GlobalPermissions::allGranted()
{
    static const GlobalPermissions value = filled(PermissionState::Granted);
    return value;
}

QByteArray GlobalPermissions::toByteArray() const
{
    const std::array<PermissionState, FieldCount> states = fields();
    return permission_set_codec::write(states);
}

bool GlobalPermissions::fromByteArray(const QByteArray &bytes, GlobalPermissions *out)
{
    // The older form: a list whose first two elements say whether rooms may be created; it granted the rest.
    ArgList legacy;
    bool canCreatePrivateRoom = false;
    bool canCreatePublicRoom = false;
    if (ArgList::fromByteArray(bytes, &legacy) && legacy.getBool(0, &canCreatePrivateRoom)
        && legacy.getBool(1, &canCreatePublicRoom)) {
        const auto state = [](bool granted) {
            return PermissionState(granted ? PermissionState::Granted : PermissionState::Denied);
        };
        const PermissionState granted(PermissionState::Granted);
        *out = GlobalPermissions(state(canCreatePrivateRoom), state(canCreatePublicRoom), granted, granted, granted,
                                 granted, granted);
        return true;
    }

    std::array<PermissionState, FieldCount> states; // all Inherited: the value of an absent key
    if (!permission_set_codec::read(bytes, states))
        return false;
    *out = fromFields(states);
    return true;
}

GlobalPermissions GlobalPermissions::fromByteArray(const QByteArray &bytes)
{
    GlobalPermissions result;
    if (!fromByteArray(bytes, &result))
        return allDenied();
    return result;
}

QString GlobalPermissions::toString() const
{
    static const char *const labels[FieldCount] = {
        "m_canCreatePrivateRoom.name()", "m_canCreatePublicRoom.name()",
        "m_canSeeOtherUsersPropertiesPersonalDetails.name()", "m_canChangePassword.name()",
        "m_uiCanSeeTaskBoard.name()", "m_uiCanSeeMeetingBoard.name()", "m_canRenewWebApiAccessToken.name()"};
    ToStringBuilder builder(StringUtil::shortClassNameFromFullMethodName(QStringLiteral("GlobalPermissions::toString")));
    const std::array<PermissionState, FieldCount> states = fields();
    for (int i = 0; i < FieldCount; ++i)
        builder.add(QLatin1String(labels[i]), states[i].name());
    return builder.toString();
}
