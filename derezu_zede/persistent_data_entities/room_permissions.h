#pragma once

// The twenty-five permissions that concern work inside a room. One set is one layer: the server's basic set
// for public or private rooms, a room's own set or a member's personal set; Inherited leaves the decision to
// the layer beneath. "MainThread" permissions govern a room's top-level messages, "Discussion" ones the
// messages inside a discussion thread; the "ui" ones only tell clients what to show.

#include "entity_enumerations.h"

#include <QByteArray>
#include <QString>

#include <array>

class RoomPermissions
{
public:
    static constexpr int FieldCount = 25;

    RoomPermissions() = default;
    RoomPermissions(const PermissionState &canSendTextMessagesInMainThread,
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
                    const PermissionState &uiCanSeeUserPresenceStatuses);

    const PermissionState &canSendTextMessagesInMainThread() const { return m_canSendTextMessagesInMainThread; }
    const PermissionState &canSendTextMessagesInDiscussion() const { return m_canSendTextMessagesInDiscussion; }
    const PermissionState &canEditOrDeleteOwnTextMessagesInMainThread() const { return m_canEditOrDeleteOwnTextMessagesInMainThread; }
    const PermissionState &canEditOrDeleteOwnTextMessagesInDiscussion() const { return m_canEditOrDeleteOwnTextMessagesInDiscussion; }
    const PermissionState &canAttachOrDeleteFilesInOwnTextMessagesInMainThread() const { return m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread; }
    const PermissionState &canAttachOrDeleteFilesInOwnTextMessagesInDiscussion() const { return m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion; }
    const PermissionState &canSendFilesIntoRoomInMainThread() const { return m_canSendFilesIntoRoomInMainThread; }
    const PermissionState &canSendFilesIntoRoomInDiscussion() const { return m_canSendFilesIntoRoomInDiscussion; }
    const PermissionState &canReactToTextMessagesWithEmojiInMainThread() const { return m_canReactToTextMessagesWithEmojiInMainThread; }
    const PermissionState &canReactToTextMessagesWithEmojiInDiscussion() const { return m_canReactToTextMessagesWithEmojiInDiscussion; }
    const PermissionState &canChangePropertiesOfUnrelatedIssues() const { return m_canChangePropertiesOfUnrelatedIssues; }
    const PermissionState &canRecordMeetings() const { return m_canRecordMeetings; }
    const PermissionState &canUseIntercom() const { return m_canUseIntercom; }
    const PermissionState &canIntercomListen() const { return m_canIntercomListen; }
    const PermissionState &canIntercomTalk() const { return m_canIntercomTalk; }
    const PermissionState &canIntercomWatchVideo() const { return m_canIntercomWatchVideo; }
    const PermissionState &canIntercomStreamVideo() const { return m_canIntercomStreamVideo; }
    const PermissionState &canShareScreen() const { return m_canShareScreen; }
    const PermissionState &canSendNudge() const { return m_canSendNudge; }
    const PermissionState &uiCanSeeWhoReadTextMessageInMainThread() const { return m_uiCanSeeWhoReadTextMessageInMainThread; }
    const PermissionState &uiCanSeeWhoReadTextMessageInDiscussion() const { return m_uiCanSeeWhoReadTextMessageInDiscussion; }
    const PermissionState &uiCanSeeRoomSidebar() const { return m_uiCanSeeRoomSidebar; }
    const PermissionState &canCreateIssues() const { return m_canCreateIssues; }
    const PermissionState &canCreateMeetings() const { return m_canCreateMeetings; }
    const PermissionState &uiCanSeeUserPresenceStatuses() const { return m_uiCanSeeUserPresenceStatuses; }

    // The MainThread or the Discussion field, for checks that know whether the message lies in a discussion.
    const PermissionState &canSendTextMessages(bool inDiscussion) const;
    const PermissionState &canEditOrDeleteOwnTextMessages(bool inDiscussion) const;
    const PermissionState &canAttachOrDeleteFilesInOwnTextMessages(bool inDiscussion) const;
    const PermissionState &canSendFilesIntoRoom(bool inDiscussion) const;

    // The fields in declaration order (the order of the constructor, the byte form's keys and the debug text);
    // the resolvers combine layers field by field through them.
    std::array<PermissionState, FieldCount> fields() const;
    static RoomPermissions fromFields(const std::array<PermissionState, FieldCount> &fields);

    static const RoomPermissions &allDenied();
    static const RoomPermissions &allGranted();

    QByteArray toByteArray() const;
    // False with *out untouched for bytes that are no ArgMap.
    static bool fromByteArray(const QByteArray &bytes, RoomPermissions *out);
    // Empty bytes give all Inherited; bytes that cannot be read give all Denied.
    static RoomPermissions fromByteArray(const QByteArray &bytes);

    QString toString() const;

    friend bool operator==(const RoomPermissions &, const RoomPermissions &) = default;

private:
    PermissionState m_canSendTextMessagesInMainThread;
    PermissionState m_canSendTextMessagesInDiscussion;
    PermissionState m_canEditOrDeleteOwnTextMessagesInMainThread;
    PermissionState m_canEditOrDeleteOwnTextMessagesInDiscussion;
    PermissionState m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread;
    PermissionState m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion;
    PermissionState m_canSendFilesIntoRoomInMainThread;
    PermissionState m_canSendFilesIntoRoomInDiscussion;
    PermissionState m_canReactToTextMessagesWithEmojiInMainThread;
    PermissionState m_canReactToTextMessagesWithEmojiInDiscussion;
    PermissionState m_canChangePropertiesOfUnrelatedIssues;
    PermissionState m_canRecordMeetings;
    PermissionState m_canUseIntercom;
    PermissionState m_canIntercomListen;
    PermissionState m_canIntercomTalk;
    PermissionState m_canIntercomWatchVideo;
    PermissionState m_canIntercomStreamVideo;
    PermissionState m_canShareScreen;
    PermissionState m_canSendNudge;
    PermissionState m_uiCanSeeWhoReadTextMessageInMainThread;
    PermissionState m_uiCanSeeWhoReadTextMessageInDiscussion;
    PermissionState m_uiCanSeeRoomSidebar;
    PermissionState m_canCreateIssues;
    PermissionState m_canCreateMeetings;
    PermissionState m_uiCanSeeUserPresenceStatuses;
};
