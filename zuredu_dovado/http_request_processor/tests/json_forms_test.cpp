/*
 * Checks the JSON that the server builds for users, rooms, text messages and room permissions
 * against literals of the expected form. Small builders fill the domain objects with fixed values,
 * so that a literal such as "userId":7 can be traced back to its argument. The expected text is
 * parsed and compared as an object: the order of keys does not matter, while a missing, additional
 * or differently typed value fails. Where absence or secrecy matters, the tests look for single
 * keys or search the serialised text instead.
 */
#include "json/json_forms.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <array>
#include <utility>

using namespace http_request_processor_impl;

namespace {

// Serialises the whole object, so that a search finds a string under whichever key or depth it
// might have slipped into; also the readable output of a failed comparison.
QString text(const QJsonObject &json)
{
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// Text that is not valid JSON gives an empty object here, so a typing error in an expected literal
// shows up as a failed comparison with a filled object, not as a parse error.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// The fixed arguments come back in the expected JSON as userId 7, roomId 3, parentMessageId 0,
// createdUtc 1000 and lastModifiedUtc 2000.
TextMessage message(qint64 id, const TextMessageType &type, const TextMessageProperties &properties = {})
{
    return TextMessage(id, 7, 3, 0, type, TextMarkupType::TextMarkdown, QStringLiteral("hello"), properties, 1000,
                       2000);
}

// Fixed are roomId 3, a size of 5, a thumbnail, and the times 10 and 20; the id, the owning
// message, the state and the checksum are what the tests vary.
Attachment attachment(qint64 id, qint64 textMessageId, AttachmentState::Value state, const QByteArray &checksum = {})
{
    return Attachment(id, textMessageId, 3, state, QStringLiteral("a.txt"), 5, checksum, AttachmentProperties(true), 10,
                      20);
}

} // namespace

// The nickname is set with blanks around it and must come out as the trimmed displayName, "Annie",
// beside the unchanged userName.
TEST(JsonFormsTest, UserShowsItsAccountButNeverThePasswordHash)
{
    UserProperties properties;
    properties.setNickname(QStringLiteral("  Annie "));
    const User user(4, QStringLiteral("ann"), QStringLiteral("secret-hash"), UserStatus::Suspended, true, properties,
                    100, 200);
    EXPECT_EQ(userToJson(user), parse(R"({"userId":4,"userName":"ann","displayName":"Annie","status":"Suspended",
        "isAdmin":true,"createdUtc":100,"lastModifiedUtc":200})"));
    EXPECT_FALSE(text(userToJson(user)).contains(QStringLiteral("secret-hash")));
}

// The room's own name differs from the display name passed in, so the test can tell which of the
// two is written: "Team" must appear and "own name" must not.
TEST(JsonFormsTest, RoomCarriesTheUsersViewOfIt)
{
    const Room room(3, RoomType::Public, QStringLiteral("own name"), RoomProperties(), 100, 200);
    UserToRoomRelationProperties properties;
    properties.setIsArchived(true);
    properties.setIsModerator(true);
    const UserToRoomRelation relation(7, 3, properties);
    EXPECT_EQ(roomToJson(room, relation, QStringLiteral("Team"), 4, message(9, TextMessageType::Regular)),
              parse(R"({"roomId":3,"roomType":"Public","displayName":"Team","createdUtc":100,"lastModifiedUtc":200,
                  "unreadMessageCount":4,"isArchived":true,"isPinned":false,"isModerator":true,
                  "lastMessage":{"messageId":9,"createdUtc":1000}})"));

    // A room without messages and without the user's membership.
    const QJsonObject bare = roomToJson(room, UserToRoomRelation(), QStringLiteral("Team"), 0, TextMessage());
    EXPECT_FALSE(bare.contains(QLatin1String("lastMessage")));
    // The default of true makes a missing key fail: isArchived has to be present and false even
    // without a membership.
    EXPECT_FALSE(bare.value(QLatin1String("isArchived")).toBool(true));
    EXPECT_FALSE(bare.value(QLatin1String("isModerator")).toBool(true));
    EXPECT_FALSE(text(bare).contains(QStringLiteral("own name")));
}

// Of the four attachments only 51 and 50 may appear: 52 is not ready and 53 belongs to message 6.
// They keep the order of the list passed in, 51 before 50, whereas the read timestamps, given as 9
// and 2, come out by user id. The checksum bytes are written as lower-case hex, 00ABff as
// "00abff".
TEST(JsonFormsTest, TextMessageWithReadersAndReadyAttachmentsOnly)
{
    TextMessageProperties properties;
    properties.setPriority(TextMessagePriority::High);
    properties.setLastEditedUtcMillis(1500);
    properties.setTextMessageReadTimestamps(TextMessageReadTimestamps({{9, 900}, {2, 200}}));
    const QList<Attachment> attachments = {
        attachment(51, 5, AttachmentState::ReadyForDownloadFromServerToClient, QByteArray::fromHex("00ABff")),
        attachment(52, 5, AttachmentState::ChecksumVerificationOnServerSideInProgress),
        attachment(53, 6, AttachmentState::ReadyForDownloadFromServerToClient),
        attachment(50, 5, AttachmentState::ReadyForDownloadFromServerToClient),
    };
    const QJsonObject json = textMessageToJson(message(5, TextMessageType::Regular, properties), attachments, 2);
    EXPECT_EQ(json, parse(R"({"messageId":5,"userId":7,"roomId":3,"markupType":"TextMarkdown","text":"hello",
        "priority":"High","messageType":"Regular","parentMessageId":0,
        "readTimestamps":[{"userId":2,"readUtc":200},{"userId":9,"readUtc":900}],
        "createdUtc":1000,"lastModifiedUtc":2000,"lastEditedUtc":1500,"commentCount":2,
        "attachments":[
          {"attachmentId":51,"textMessageId":5,"roomId":3,"attachmentState":"ReadyForDownloadFromServerToClient",
           "fileName":"a.txt","fileSize":5,"fileChecksum":"00abff","hasThumbnail":true,"createdUtc":10,
           "lastModifiedUtc":20},
          {"attachmentId":50,"textMessageId":5,"roomId":3,"attachmentState":"ReadyForDownloadFromServerToClient",
           "fileName":"a.txt","fileSize":5,"fileChecksum":"","hasThumbnail":true,"createdUtc":10,
           "lastModifiedUtc":20}]})"))
        << text(json).toStdString();

    // Nobody has read it, and its only attachment is still being verified.
    const QJsonObject unread = textMessageToJson(message(5, TextMessageType::Regular), {attachments[1]}, 0);
    // A missing key would yield an undefined value, which is not equal to an empty array, so both
    // lists must be written even when they hold nothing.
    EXPECT_EQ(unread.value(QLatin1String("readTimestamps")), QJsonArray());
    EXPECT_EQ(unread.value(QLatin1String("attachments")), QJsonArray());
}

// The same properties, with issue and meeting values both set, go into all three messages: only
// the message type can decide which of them is written.
TEST(JsonFormsTest, OnlyIssuesAndMeetingsCarryTheirProperties)
{
    TextMessageProperties properties;
    properties.setIssueType(IssueType::Bug);
    properties.setIssueStatus(IssueStatus::Done);
    properties.setIssueAssignees(FlatSet<qint64>{8, 3});
    properties.setDateTimeDuration(DateTimeDuration(5000, 600));

    const QJsonObject regular = textMessageToJson(message(1, TextMessageType::Regular, properties), {}, 0);
    EXPECT_FALSE(regular.contains(QLatin1String("issueProperties")));
    EXPECT_FALSE(regular.contains(QLatin1String("meetingProperties")));

    const QJsonObject issue = textMessageToJson(message(1, TextMessageType::Issue, properties), {}, 0);
    // The assignees are given as 8, 3 and expected as 3, 8; JSON arrays compare by position, so
    // the ascending order is part of the form.
    EXPECT_EQ(issue.value(QLatin1String("issueProperties")).toObject(),
              parse(R"({"type":"Bug","status":"Done","assignees":[3,8]})"));
    EXPECT_FALSE(issue.contains(QLatin1String("meetingProperties")));

    const QJsonObject meeting = textMessageToJson(message(1, TextMessageType::Meeting, properties), {}, 0);
    EXPECT_EQ(meeting.value(QLatin1String("meetingProperties")).toObject(),
              parse(R"({"timeUtc":5000,"duration":600})"));
    EXPECT_FALSE(meeting.contains(QLatin1String("issueProperties")));
}

namespace {

// The 25 fields in their order, each made Granted alone (the others Denied).
template <size_t... I>
RoomPermissions grantedAt(size_t index, std::index_sequence<I...>)
{
    // The pack expands to one constructor argument per index: for index 2 the third argument is
    // Granted and the other 24 are Denied.
    return RoomPermissions(
        (I == index ? PermissionState(PermissionState::Granted) : PermissionState(PermissionState::Denied))...);
}

} // namespace

// Granting one field at a time ties each key to its position in the constructor: two keys swapped
// in the conversion would fail for both of their fields.
TEST(JsonFormsTest, RoomPermissionsAreTrueOnlyWhereGranted)
{
    // In field order; the 25th field (presence statuses) has no key.
    const std::array<const char *, 24> keys = {
        "canSendMessagesInMainThread",
        "canSendMessagesInDiscussion",
        "canEditOrDeleteOwnMessagesInMainThread",
        "canEditOrDeleteOwnMessagesInDiscussion",
        "canAttachOrDeleteFilesInOwnMessagesInMainThread",
        "canAttachOrDeleteFilesInOwnMessagesInDiscussion",
        "canSendFilesIntoRoomInMainThread",
        "canSendFilesIntoRoomInDiscussion",
        "canReactToMessagesWithEmojiInMainThread",
        "canReactToMessagesWithEmojiInDiscussion",
        "canChangePropertiesOfUnrelatedIssues",
        "canRecordMeetings",
        "canUseIntercom",
        "canIntercomListen",
        "canIntercomTalk",
        "canIntercomWatchVideo",
        "canIntercomStreamVideo",
        "canShareScreen",
        "canSendNudge",
        "uiCanSeeWhoReadMessageInMainThread",
        "uiCanSeeWhoReadMessageInDiscussion",
        "uiCanSeeRoomSidebar",
        "canCreateIssues",
        "canCreateMeetings",
    };
    // A field added to the permissions stops the build here, so that the key list and the literal
    // counts of 24 and 25 below are revisited with it.
    static_assert(RoomPermissions::FieldCount == 25);

    const QJsonObject inherited = roomPermissionsToJson(RoomPermissions());
    // The exact size together with the lookup of all 24 keys leaves no room for an unlisted key.
    // Default-constructed permissions, in which nothing was granted, must read as false.
    ASSERT_EQ(inherited.size(), 24);
    for (const char *key : keys)
        EXPECT_EQ(inherited.value(QLatin1String(key)), QJsonValue(false)) << key;

    // The last round, field 24, grants the one without a key: k ends at 23, so k == field never
    // holds and all the values are expected to be false.
    for (size_t field = 0; field < 25; ++field) {
        SCOPED_TRACE(field);
        const QJsonObject json = roomPermissionsToJson(grantedAt(field, std::make_index_sequence<25>()));
        ASSERT_EQ(json.size(), 24);
        for (size_t k = 0; k < keys.size(); ++k)
            EXPECT_EQ(json.value(QLatin1String(keys[k])), QJsonValue(k == field)) << keys[k];
    }
}
