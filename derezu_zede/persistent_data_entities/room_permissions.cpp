#include "room_permissions.h"

#include "permission_set_codec.h"
#include "string_util.h"
#include "to_string_builder.h"

namespace {

RoomPermissions filled(PermissionState::Value value)
{
    std::array<PermissionState, RoomPermissions::FieldCount> states;
    states.fill(PermissionState(value));
    return RoomPermissions::fromFields(states);
}

} // namespace

RoomPermissions::RoomPermissions(const PermissionState &canSendTextMessagesInMainThread,
                                 const PermissionState &canSendTextMessagesInDiscussion,
                                 const PermissionState &canEditOrDeleteOwnTextMessagesInMainThread,
                                 const PermissionState &canEditOrDeleteOwnTextMessagesInDiscussion,
                                 const PermissionState &canAttachOrDeleteFilesInOwnTextMessagesInMainThread,
                                 const PermissionState &canAttachOrDeleteFilesInOwnTextMessagesInDiscussion,
                                 const PermissionState &canSendFilesIntoRoomInMainThread,
                                 const PermissionState &canSendFilesIntoRoomInDiscussion,
                                 const PermissionState &canReactToTextMessagesWithEmojiInMainThread,
                                 const PermissionState &canReactToTextMessagesWithEmojiInDiscussion,
                                 const PermissionState &canChangePropertiesOfUnrelatedIssues,
                                 const PermissionState &canRecordMeetings,
                                 const PermissionState &canUseIntercom,
                                 const PermissionState &canIntercomListen,
                                 const PermissionState &canIntercomTalk,
                                 const PermissionState &canIntercomWatchVideo,
                                 const PermissionState &canIntercomStreamVideo,
                                 const PermissionState &canShareScreen,
                                 const PermissionState &canSendNudge,
                                 const PermissionState &uiCanSeeWhoReadTextMessageInMainThread,
                                 const PermissionState &uiCanSeeWhoReadTextMessageInDiscussion,
                                 const PermissionState &uiCanSeeRoomSidebar,
                                 const PermissionState &canCreateIssues,
                                 const PermissionState &canCreateMeetings,
                                 const PermissionState &uiCanSeeUserPresenceStatuses)
    : m_canSendTextMessagesInMainThread(canSendTextMessagesInMainThread)
    , m_canSendTextMessagesInDiscussion(canSendTextMessagesInDiscussion)
    , m_canEditOrDeleteOwnTextMessagesInMainThread(canEditOrDeleteOwnTextMessagesInMainThread)
    , m_canEditOrDeleteOwnTextMessagesInDiscussion(canEditOrDeleteOwnTextMessagesInDiscussion)
    , m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread(canAttachOrDeleteFilesInOwnTextMessagesInMainThread)
    , m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion(canAttachOrDeleteFilesInOwnTextMessagesInDiscussion)
    , m_canSendFilesIntoRoomInMainThread(canSendFilesIntoRoomInMainThread)
    , m_canSendFilesIntoRoomInDiscussion(canSendFilesIntoRoomInDiscussion)
    , m_canReactToTextMessagesWithEmojiInMainThread(canReactToTextMessagesWithEmojiInMainThread)
    , m_canReactToTextMessagesWithEmojiInDiscussion(canReactToTextMessagesWithEmojiInDiscussion)
    , m_canChangePropertiesOfUnrelatedIssues(canChangePropertiesOfUnrelatedIssues)
    , m_canRecordMeetings(canRecordMeetings)
    , m_canUseIntercom(canUseIntercom)
    , m_canIntercomListen(canIntercomListen)
    , m_canIntercomTalk(canIntercomTalk)
    , m_canIntercomWatchVideo(canIntercomWatchVideo)
    , m_canIntercomStreamVideo(canIntercomStreamVideo)
    , m_canShareScreen(canShareScreen)
    , m_canSendNudge(canSendNudge)
    , m_uiCanSeeWhoReadTextMessageInMainThread(uiCanSeeWhoReadTextMessageInMainThread)
    , m_uiCanSeeWhoReadTextMessageInDiscussion(uiCanSeeWhoReadTextMessageInDiscussion)
    , m_uiCanSeeRoomSidebar(uiCanSeeRoomSidebar)
    , m_canCreateIssues(canCreateIssues)
    , m_canCreateMeetings(canCreateMeetings)
    , m_uiCanSeeUserPresenceStatuses(uiCanSeeUserPresenceStatuses)
{
}

const PermissionState &RoomPermissions::canSendTextMessages(bool inDiscussion) const
{
    return inDiscussion ? m_canSendTextMessagesInDiscussion : m_canSendTextMessagesInMainThread;
}

const PermissionState &RoomPermissions::canEditOrDeleteOwnTextMessages(bool inDiscussion) const
{
    return inDiscussion ? m_canEditOrDeleteOwnTextMessagesInDiscussion : m_canEditOrDeleteOwnTextMessagesInMainThread;
}

const PermissionState &RoomPermissions::canAttachOrDeleteFilesInOwnTextMessages(bool inDiscussion) const
{
    return inDiscussion ? m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion : m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread;
}

const PermissionState &RoomPermissions::canSendFilesIntoRoom(bool inDiscussion) const
{
    return inDiscussion ? m_canSendFilesIntoRoomInDiscussion : m_canSendFilesIntoRoomInMainThread;
}

std::array<PermissionState, RoomPermissions::FieldCount> RoomPermissions::fields() const
{
    return {m_canSendTextMessagesInMainThread,
            m_canSendTextMessagesInDiscussion,
            m_canEditOrDeleteOwnTextMessagesInMainThread,
            m_canEditOrDeleteOwnTextMessagesInDiscussion,
            m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread,
            m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion,
            m_canSendFilesIntoRoomInMainThread,
            m_canSendFilesIntoRoomInDiscussion,
            m_canReactToTextMessagesWithEmojiInMainThread,
            m_canReactToTextMessagesWithEmojiInDiscussion,
            m_canChangePropertiesOfUnrelatedIssues,
            m_canRecordMeetings,
            m_canUseIntercom,
            m_canIntercomListen,
            m_canIntercomTalk,
            m_canIntercomWatchVideo,
            m_canIntercomStreamVideo,
            m_canShareScreen,
            m_canSendNudge,
            m_uiCanSeeWhoReadTextMessageInMainThread,
            m_uiCanSeeWhoReadTextMessageInDiscussion,
            m_uiCanSeeRoomSidebar,
            m_canCreateIssues,
            m_canCreateMeetings,
            m_uiCanSeeUserPresenceStatuses};
}

RoomPermissions RoomPermissions::fromFields(const std::array<PermissionState, FieldCount> &f)
{
    return RoomPermissions(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14], f[15], f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23], f[24]);
}

const RoomPermissions &RoomPermissions::allDenied()
{
    static const RoomPermissions value = filled(PermissionState::Denied);
    return value;
}

const RoomPermissions &RoomPermissions::allGranted()
{
    static const RoomPermissions value = filled(PermissionState::Granted);
    return value;
}

QByteArray RoomPermissions::toByteArray() const
{
    const std::array<PermissionState, FieldCount> states = fields();
    return permission_set_codec::write(states);
}

bool RoomPermissions::fromByteArray(const QByteArray &bytes, RoomPermissions *out)
{
    std::array<PermissionState, FieldCount> states; // all Inherited: the value of an absent key
    if (!permission_set_codec::read(bytes, states))
        return false;
    *out = fromFields(states);
    return true;
}

RoomPermissions RoomPermissions::fromByteArray(const QByteArray &bytes)
{
    RoomPermissions result;
    if (!fromByteArray(bytes, &result))
        return allDenied();
    return result;
}

QString RoomPermissions::toString() const
{
    static const char *const labels[FieldCount] = {
        "m_canSendTextMessagesInMainThread",
        "m_canSendTextMessagesInDiscussion",
        "m_canEditOrDeleteOwnTextMessagesInMainThread",
        "m_canEditOrDeleteOwnTextMessagesInDiscussion",
        "m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread",
        "m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion",
        "m_canSendFilesIntoRoomInMainThread",
        "m_canSendFilesIntoRoomInDiscussion",
        "m_canReactToTextMessagesWithEmojiInMainThread",
        "m_canReactToTextMessagesWithEmojiInDiscussion",
        "m_canChangePropertiesOfUnrelatedIssues",
        "m_canRecordMeetings",
        "m_canUseIntercom",
        "m_canIntercomListen",
        "m_canIntercomTalk",
        "m_canIntercomWatchVideo",
        "m_canIntercomStreamVideo",
        "m_canShareScreen",
        "m_canSendNudge",
        "m_uiCanSeeWhoReadTextMessageInMainThread",
        "m_uiCanSeeWhoReadTextMessageInDiscussion",
        "m_uiCanSeeRoomSidebar",
        "m_canCreateIssues",
        "m_canCreateMeetings",
        "m_uiCanSeeUserPresenceStatuses"};
    ToStringBuilder builder(StringUtil::shortClassNameFromFullMethodName(QStringLiteral("RoomPermissions::toString")));
    const std::array<PermissionState, FieldCount> states = fields();
    for (int i = 0; i < FieldCount; ++i)
        builder.add(QLatin1String(labels[i]), QString::number(states[i].toInt()));
    return builder.toString();
}
