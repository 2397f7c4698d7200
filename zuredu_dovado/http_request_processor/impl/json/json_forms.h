#pragma once

// The JSON objects in which the web API and the WebSocket event stream show entities to the browser client. Each
// conversion is a pure function of the values it is given: whatever needs a lookup (a room's display name for the
// user, the user's membership, unread count and the room's latest message; a message's attachments and comment
// count) is computed by the caller. Identifiers, times and counts are JSON integers, enumerations their names,
// checksums lower-case hexadecimal; password hashes and the property records' other fields are never written.

#include "attachment.h"
#include "room.h"
#include "room_permissions.h"
#include "text_message.h"
#include "text_message_properties.h"
#include "text_message_read_timestamps.h"
#include "user.h"
#include "user_to_room_relation.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace http_request_processor_impl {

QJsonObject userToJson(const User &user);

// Everything a room's JSON says that depends on who reads it. Readers with equal views read the same bytes, so
// the event stream builds a room's text once per distinct view.
struct RoomReaderView {
    QString displayName;
    qint64 unreadMessageCount = 0;
    bool isArchived = false;
    bool isPinned = false;
    bool isModerator = false;

    friend bool operator==(const RoomReaderView &, const RoomReaderView &) = default;
};

size_t qHash(const RoomReaderView &view, size_t seed = 0);

// relation: the reader's membership (a null one gives false flags).
RoomReaderView roomReaderView(const UserToRoomRelation &relation, const QString &displayName,
                              qint64 unreadMessageCount);

// latestTextMessage: the room's newest top-level message, or a null one, which leaves out "lastMessage".
QJsonObject roomToJson(const Room &room, const RoomReaderView &view, const TextMessage &latestTextMessage);
QJsonObject roomToJson(const Room &room, const UserToRoomRelation &relation, const QString &displayName,
                       qint64 unreadMessageCount, const TextMessage &latestTextMessage);

// Of the attachments only those of this message that are ready for download are listed, in list order.
QJsonObject textMessageToJson(const TextMessage &textMessage, const QList<Attachment> &attachments,
                              qint64 commentCount);

// One {"userId", "readUtc"} per reader, ascending by user id.
QJsonArray readTimestampsToJson(const TextMessageReadTimestamps &readTimestamps);

QJsonObject issuePropertiesToJson(const TextMessageProperties &properties);

QJsonObject attachmentToJson(const Attachment &attachment);

// 24 flags, true exactly for Granted; the presence-status permission has no key.
QJsonObject roomPermissionsToJson(const RoomPermissions &permissions);

} // namespace http_request_processor_impl
