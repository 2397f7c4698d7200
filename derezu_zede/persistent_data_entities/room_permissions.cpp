/*
 * Implements the permission set around one field list, TESMAR_ROOM_PERMISSIONS_FIELDS, which is
 * expanded with a different macro for the key check, the filling, the byte form and the debug
 * text. A field added to the list therefore reaches all of them together. Writing and reading pass
 * an array of field references to permission_set_codec, and the two fromByteArray overloads differ
 * in whether they report unreadable bytes or replace them with allDenied.
 */
#include "room_permissions.h"

#include "permission_set_codec.h"
#include "to_string_builder.h"

namespace {

constexpr int kRoomPermissionKeys[] = {TESMAR_ROOM_PERMISSIONS_FIELDS(TESMAR_PERMISSION_KEY)};
// Checked while compiling, so a wrongly numbered key stops the build before it can reach stored
// bytes.
static_assert(permission_set_fields::keysCountFromOne(kRoomPermissionKeys));

} // namespace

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
    return inDiscussion ? m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion
                        : m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread;
}

const PermissionState &RoomPermissions::canSendFilesIntoRoom(bool inDiscussion) const
{
    return inDiscussion ? m_canSendFilesIntoRoomInDiscussion : m_canSendFilesIntoRoomInMainThread;
}

void RoomPermissions::fill(const PermissionState &state)
{
    TESMAR_ROOM_PERMISSIONS_FIELDS(TESMAR_PERMISSION_FILL)
}

const RoomPermissions &RoomPermissions::allDenied()
{
    // The lambda runs once, on the first call, even when several threads arrive together; later
    // calls return the same object.
    static const RoomPermissions value = [] {
        RoomPermissions permissions;
        permissions.fill(PermissionState::Denied);
        return permissions;
    }();
    return value;
}

const RoomPermissions &RoomPermissions::allGranted()
{
    static const RoomPermissions value = [] {
        RoomPermissions permissions;
        permissions.fill(PermissionState::Granted);
        return permissions;
    }();
    return value;
}

QByteArray RoomPermissions::toByteArray() const
{
    const permission_set_codec::FieldRef<const PermissionState> fields[] = {
        TESMAR_ROOM_PERMISSIONS_FIELDS(TESMAR_PERMISSION_FIELD_REF)};
    return permission_set_codec::write(fields);
}

bool RoomPermissions::readFields(const QByteArray &bytes)
{
    // Unlike in toByteArray the references are not const, so the codec writes straight into the
    // members of this object.
    const permission_set_codec::FieldRef<PermissionState> fields[] = {
        TESMAR_ROOM_PERMISSIONS_FIELDS(TESMAR_PERMISSION_FIELD_REF)};
    return permission_set_codec::read(bytes, fields);
}

bool RoomPermissions::fromByteArray(const QByteArray &bytes, RoomPermissions *out)
{
    RoomPermissions read; // all Inherited: the value of an absent key
    // The local takes the read, and *out is assigned only after success.
    if (!read.readFields(bytes))
        return false;
    *out = read;
    return true;
}

RoomPermissions RoomPermissions::fromByteArray(const QByteArray &bytes)
{
    RoomPermissions result;
    // Falling back to Inherited would let the layer beneath grant what the damaged set may have
    // denied.
    if (!fromByteArray(bytes, &result))
        return allDenied();
    return result;
}

QString RoomPermissions::toString() const
{
    ToStringBuilder builder(QStringLiteral("RoomPermissions"));
// For canRecordMeetings this prints the label m_canRecordMeetings and the state as a number; the
// key 12 is not used.
#define TESMAR_DEBUG_PAIR(field, key) builder.add(QStringLiteral("m_" #field), QString::number(m_##field.toInt()));
    TESMAR_ROOM_PERMISSIONS_FIELDS(TESMAR_DEBUG_PAIR)
#undef TESMAR_DEBUG_PAIR
    return builder.toString();
}
