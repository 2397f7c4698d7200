/*
 * Builds the JSON objects that the web API sends for users, rooms, messages, attachments and room
 * permissions. These are plain functions without shared state: the result depends on the arguments
 * alone. Larger forms are put together from smaller ones, a message taking in its read timestamps,
 * issue properties and attachments. Enumerations go out by name, and times as UTC milliseconds.
 */
#include "json/json_forms.h"

#include "attachment_state.h"
#include "entity_enumerations.h"

#include <QHash>

namespace http_request_processor_impl {

QJsonObject userToJson(const User &user)
{
    QJsonObject json;
    json.insert(QLatin1String("userId"), user.userId());
    json.insert(QLatin1String("userName"), user.userName());
    json.insert(QLatin1String("displayName"), user.displayName());
    json.insert(QLatin1String("status"), user.status().name());
    json.insert(QLatin1String("isAdmin"), user.isAdmin());
    json.insert(QLatin1String("createdUtc"), user.createdUtcMillis());
    json.insert(QLatin1String("lastModifiedUtc"), user.lastModifiedUtcMillis());
    return json;
}

// Covers the five fields that roomReaderView fills. Equal views must hash alike, so a field
// belongs here only if the equality of views compares it as well.
size_t qHash(const RoomReaderView &view, size_t seed)
{
    return qHashMulti(seed, view.displayName, view.unreadMessageCount, view.isArchived, view.isPinned,
                      view.isModerator);
}

// Gathers the part of a room's JSON that depends on who reads it. The same room, latest message
// and an equal view therefore give the same JSON, whichever user it is for.
RoomReaderView roomReaderView(const UserToRoomRelation &relation, const QString &displayName, qint64 unreadMessageCount)
{
    // The null relation carries default properties, whose flags are all false.
    const UserToRoomRelationProperties &properties = relation.properties();
    RoomReaderView view;
    view.displayName = displayName;
    view.unreadMessageCount = unreadMessageCount;
    view.isArchived = !relation.isNull() && properties.isArchived();
    view.isPinned = !relation.isNull() && properties.isPinned();
    view.isModerator = !relation.isNull() && properties.isModerator();
    return view;
}

// Goes through the view, so both overloads produce the same keys and values.
QJsonObject roomToJson(const Room &room, const UserToRoomRelation &relation, const QString &displayName,
                       qint64 unreadMessageCount, const TextMessage &latestTextMessage)
{
    return roomToJson(room, roomReaderView(relation, displayName, unreadMessageCount), latestTextMessage);
}

// Everything personal to the reader, the display name included, is taken from view and not from
// room.
QJsonObject roomToJson(const Room &room, const RoomReaderView &view, const TextMessage &latestTextMessage)
{
    QJsonObject json;
    json.insert(QLatin1String("roomId"), room.roomId());
    json.insert(QLatin1String("roomType"), room.roomType().name());
    json.insert(QLatin1String("displayName"), view.displayName);
    json.insert(QLatin1String("createdUtc"), room.createdUtcMillis());
    json.insert(QLatin1String("lastModifiedUtc"), room.lastModifiedUtcMillis());
    json.insert(QLatin1String("unreadMessageCount"), view.unreadMessageCount);
    json.insert(QLatin1String("isArchived"), view.isArchived);
    json.insert(QLatin1String("isPinned"), view.isPinned);
    json.insert(QLatin1String("isModerator"), view.isModerator);
    // A room without messages has no "lastMessage" key at all. Where present, it holds the id and
    // time but not the text, which a client has to get from the message list.
    if (!latestTextMessage.isNull()) {
        QJsonObject lastMessage;
        lastMessage.insert(QLatin1String("messageId"), latestTextMessage.textMessageId());
        lastMessage.insert(QLatin1String("createdUtc"), latestTextMessage.createdUtcMillis());
        json.insert(QLatin1String("lastMessage"), lastMessage);
    }
    return json;
}

// Takes the attachments of any number of messages and keeps the ones that belong to this message.
// The comment count is the caller's, as a message does not know its own comments.
QJsonObject textMessageToJson(const TextMessage &textMessage, const QList<Attachment> &attachments, qint64 commentCount)
{
    const TextMessageProperties &properties = textMessage.properties();
    QJsonObject json;
    json.insert(QLatin1String("messageId"), textMessage.textMessageId());
    json.insert(QLatin1String("userId"), textMessage.userId());
    json.insert(QLatin1String("roomId"), textMessage.roomId());
    json.insert(QLatin1String("markupType"), textMessage.textMarkupType().name());
    json.insert(QLatin1String("text"), textMessage.text());
    json.insert(QLatin1String("priority"), properties.priority().name());
    json.insert(QLatin1String("messageType"), textMessage.textMessageType().name());
    // Written for top-level messages too, so the presence of the key does not mark a comment.
    json.insert(QLatin1String("parentMessageId"), textMessage.parentTextMessageId());
    json.insert(QLatin1String("readTimestamps"), readTimestampsToJson(properties.textMessageReadTimestamps()));
    // At most one of the two extra objects is added, by message type: a meeting gets
    // "meetingProperties", an issue "issueProperties", and other types neither. A client should go
    // by the type or test for the key.
    if (textMessage.textMessageType() == TextMessageType(TextMessageType::Meeting)) {
        QJsonObject meeting;
        // The start and the duration are both in milliseconds, so a meeting of half an hour has
        // the duration 1800000.
        meeting.insert(QLatin1String("timeUtc"), properties.dateTimeDuration().dateTimeUtcMillis());
        meeting.insert(QLatin1String("duration"), properties.dateTimeDuration().durationMillis());
        json.insert(QLatin1String("meetingProperties"), meeting);
    } else if (textMessage.textMessageType() == TextMessageType(TextMessageType::Issue)) {
        json.insert(QLatin1String("issueProperties"), issuePropertiesToJson(properties));
    }
    json.insert(QLatin1String("createdUtc"), textMessage.createdUtcMillis());
    json.insert(QLatin1String("lastModifiedUtc"), textMessage.lastModifiedUtcMillis());
    json.insert(QLatin1String("lastEditedUtc"), properties.lastEditedUtcMillis());

    // A browser learns of an attachment only once its bytes can be downloaded.
    QJsonArray readyAttachments;
    // The list is scanned in full for each message: a page of 50 messages with 20 attachments
    // makes 1000 passes through this loop. An attachment in any other state is left out without a
    // trace.
    for (const Attachment &attachment : attachments) {
        if (attachment.attachmentState() == AttachmentState(AttachmentState::ReadyForDownloadFromServerToClient)
            && attachment.textMessageId() == textMessage.textMessageId()) {
            readyAttachments.append(attachmentToJson(attachment));
        }
    }
    // Inserted even when empty, so a client can loop over it without testing for the key.
    json.insert(QLatin1String("attachments"), readyAttachments);
    json.insert(QLatin1String("commentCount"), commentCount);
    return json;
}

// An array of pairs keeps the user ids numeric, which they could not be as the keys of a JSON
// object. With no readers the array is empty.
QJsonArray readTimestampsToJson(const TextMessageReadTimestamps &readTimestamps)
{
    QJsonArray json;
    // Explicit iterators are used because both the key, the reader, and the value, the time of
    // reading, are needed.
    for (auto it = readTimestamps.cbegin(); it != readTimestamps.cend(); ++it) {
        QJsonObject entry;
        entry.insert(QLatin1String("userId"), it.key());
        entry.insert(QLatin1String("readUtc"), it.value());
        json.append(entry);
    }
    return json;
}

// Holds the issue part of a message's properties; textMessageToJson calls it just for messages of
// type Issue. The assignees are user ids, and an issue without any gets an empty array.
QJsonObject issuePropertiesToJson(const TextMessageProperties &properties)
{
    QJsonArray assignees;
    for (qint64 userId : properties.issueAssignees())
        assignees.append(userId);
    QJsonObject json;
    json.insert(QLatin1String("type"), properties.issueType().name());
    json.insert(QLatin1String("status"), properties.issueStatus().name());
    json.insert(QLatin1String("assignees"), assignees);
    return json;
}

// Describes the file without its bytes. Its state is included although textMessageToJson passes on
// only attachments that are ready.
QJsonObject attachmentToJson(const Attachment &attachment)
{
    QJsonObject json;
    json.insert(QLatin1String("attachmentId"), attachment.attachmentId());
    json.insert(QLatin1String("textMessageId"), attachment.textMessageId());
    json.insert(QLatin1String("roomId"), attachment.roomId());
    json.insert(QLatin1String("attachmentState"), attachment.attachmentState().name());
    json.insert(QLatin1String("fileName"), attachment.fileName());
    json.insert(QLatin1String("fileSize"), attachment.fileSize());
    // The checksum is raw bytes, which JSON text cannot carry, so it is written as lower-case hex:
    // the bytes 0A FF become "0aff".
    json.insert(QLatin1String("fileChecksum"), QString::fromLatin1(attachment.fileChecksum().toHex()));
    json.insert(QLatin1String("hasThumbnail"), attachment.properties().hasThumbnail());
    json.insert(QLatin1String("createdUtc"), attachment.createdUtcMillis());
    json.insert(QLatin1String("lastModifiedUtc"), attachment.lastModifiedUtcMillis());
    return json;
}

// Gives one boolean for each listed permission except the one skipped below.
QJsonObject roomPermissionsToJson(const RoomPermissions &permissions)
{
    // The browser's keys are the field names with "TextMessage" shortened to "Message"; whether a user's
    // presence can be seen is not the browser's business.
    QJsonObject json;
    const auto insert = [&json](const char *field, const PermissionState &state) {
        QString key = QString::fromLatin1(field);
        if (key == QLatin1String("uiCanSeeUserPresenceStatuses"))
            return;
        // Replaces the words wherever they occur in the name: a field called canEditTextMessage
        // would get the key canEditMessage. Two fields must not become equal this way, or the
        // later would overwrite the earlier.
        key.replace(QLatin1String("TextMessage"), QLatin1String("Message"));
        // Granted alone becomes true; any other state reads as false, so the browser cannot tell
        // those states apart.
        json.insert(key, state == PermissionState(PermissionState::Granted));
    };
// Expands to one insert call per entry of the field list, with the field's name as text and its
// getter's value. A permission added to that list thus reaches the browser without a change here,
// unless it is excluded by name above.
#define TESMAR_ROOM_PERMISSION_TO_JSON(field, key) insert(#field, permissions.field());
    TESMAR_ROOM_PERMISSIONS_FIELDS(TESMAR_ROOM_PERMISSION_TO_JSON)
#undef TESMAR_ROOM_PERMISSION_TO_JSON
    return json;
}

} // namespace http_request_processor_impl
