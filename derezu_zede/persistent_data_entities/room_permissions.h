#pragma once

// The twenty-five permissions that concern work inside a room. One set is one layer: the server's basic set
// for public or private rooms, a room's own set or a member's personal set; Inherited leaves the decision to
// the layer beneath. "MainThread" permissions govern a room's top-level messages, "Discussion" ones the
// messages inside a discussion thread; the "ui" ones only tell clients what to show.

#include "permission_set_fields.h"

#include <QByteArray>
#include <QString>

#include <concepts>

// The fields in order (the order of the positional constructor, of the byte form's keys and of the debug text).
#define TESMAR_ROOM_PERMISSIONS_FIELDS(X)                                                                              \
    X(canSendTextMessagesInMainThread, 1)                                                                              \
    X(canSendTextMessagesInDiscussion, 2)                                                                              \
    X(canEditOrDeleteOwnTextMessagesInMainThread, 3)                                                                   \
    X(canEditOrDeleteOwnTextMessagesInDiscussion, 4)                                                                   \
    X(canAttachOrDeleteFilesInOwnTextMessagesInMainThread, 5)                                                          \
    X(canAttachOrDeleteFilesInOwnTextMessagesInDiscussion, 6)                                                          \
    X(canSendFilesIntoRoomInMainThread, 7)                                                                             \
    X(canSendFilesIntoRoomInDiscussion, 8)                                                                             \
    X(canReactToTextMessagesWithEmojiInMainThread, 9)                                                                  \
    X(canReactToTextMessagesWithEmojiInDiscussion, 10)                                                                 \
    X(canChangePropertiesOfUnrelatedIssues, 11)                                                                        \
    X(canRecordMeetings, 12)                                                                                           \
    X(canUseIntercom, 13)                                                                                              \
    X(canIntercomListen, 14)                                                                                           \
    X(canIntercomTalk, 15)                                                                                             \
    X(canIntercomWatchVideo, 16)                                                                                       \
    X(canIntercomStreamVideo, 17)                                                                                      \
    X(canShareScreen, 18)                                                                                              \
    X(canSendNudge, 19)                                                                                                \
    X(uiCanSeeWhoReadTextMessageInMainThread, 20)                                                                      \
    X(uiCanSeeWhoReadTextMessageInDiscussion, 21)                                                                      \
    X(uiCanSeeRoomSidebar, 22)                                                                                         \
    X(canCreateIssues, 23)                                                                                             \
    X(canCreateMeetings, 24)                                                                                           \
    X(uiCanSeeUserPresenceStatuses, 25)

class RoomPermissions
{
public:
    // Sets fields by name: RoomPermissions::Builder(RoomPermissions::allGranted()).canSendNudge(denied).build().
    class Builder;

    static constexpr int FieldCount = 0 TESMAR_ROOM_PERMISSIONS_FIELDS(TESMAR_PERMISSION_COUNT);

    // All Inherited.
    RoomPermissions() = default;
    // Every field, in field order. Positions are easily mixed up; code that names its fields uses Builder.
    template <typename... States>
        requires(sizeof...(States) == FieldCount && (std::convertible_to<const States &, PermissionState> && ...))
    explicit RoomPermissions(const States &...inFieldOrder)
    {
        const PermissionState states[] = {PermissionState(inFieldOrder)...};
        const PermissionState *next = states;
        TESMAR_ROOM_PERMISSIONS_FIELDS(TESMAR_PERMISSION_TAKE_NEXT)
    }

    TESMAR_ROOM_PERMISSIONS_FIELDS(TESMAR_PERMISSION_ACCESSOR)

    // The MainThread or the Discussion field, for checks that know whether the message lies in a discussion.
    const PermissionState &canSendTextMessages(bool inDiscussion) const;
    const PermissionState &canEditOrDeleteOwnTextMessages(bool inDiscussion) const;
    const PermissionState &canAttachOrDeleteFilesInOwnTextMessages(bool inDiscussion) const;
    const PermissionState &canSendFilesIntoRoom(bool inDiscussion) const;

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
    void fill(const PermissionState &state);
    // False, with the fields untouched, for bytes that are no ArgMap.
    bool readFields(const QByteArray &bytes);

    TESMAR_ROOM_PERMISSIONS_FIELDS(TESMAR_PERMISSION_MEMBER)
};

class RoomPermissions::Builder
{
public:
    // Fields the builder is not told about stay as in the start value.
    Builder() = default;
    explicit Builder(const RoomPermissions &start)
        : m_value(start)
    {
    }

    TESMAR_ROOM_PERMISSIONS_FIELDS(TESMAR_PERMISSION_BUILDER_SETTER)

    RoomPermissions build() const { return m_value; }

private:
    RoomPermissions m_value;
};
