/*
 * Checks the event kinds, the class-to-kind pairing, the debug texts and the getters of the engine
 * events. The pairing test sends one event of each listed class through an EngineEventRecorder,
 * which picks the class to copy by the event's kind, so a class carrying the wrong kind shows up
 * as a failure. The text tests compare whole strings, so a change in a label, in the order of
 * fields or in the separators breaks them. Small builders supply messages and attachments that
 * differ only in their id.
 */
#include "attachment_engine_events.h"
#include "engine_event_recorder.h"
#include "log_capture.h"
#include "room_engine_events.h"
#include "server_data_engine_events.h"
#include "text_message_engine_events.h"
#include "user_engine_events.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Only the id varies, so two calls with the same id give messages built from equal values.
TextMessage textMessage(qint64 id)
{
    return TextMessage(id, 2, 3, 0, TextMessageType::Regular, TextMarkupType::TextPlain, QStringLiteral("hi"),
                       TextMessageProperties(), 1000, 1001);
}

// The fixed fields let a test build the attachment once for the event and again for the expected
// text: both calls with id 4 print the same.
Attachment attachment(qint64 id)
{
    return Attachment(id, 5, 3, AttachmentState::UploadFromClientToServerInProgress, QStringLiteral("a.txt"), 11,
                      QByteArray(), AttachmentProperties(), 100, 200);
}

} // namespace

// Checks known values, among them 0 and 32, and the values just outside them, 33 and -1. An
// unknown value is kept as it is: toInt() still gives 33, and name() falls back to the decimal
// digits.
TEST(EngineEventTypeTest, NamesTheKindsAndOnlyThem)
{
    struct Case {
        int value;
        const char *name;
        // How many critical log lines the case must cause: none for a known kind, one for an
        // unknown kind.
        int criticals;
    };
    const Case cases[] = {
        {0, "UserCreatedEngineEvent", 0},
        {3, "UserPictureCreatedEngineEvent", 0},
        {9, "RoomPictureCreatedEngineEvent", 0},
        {12, "ChatHistoryClearedEngineEvent", 0},
        {29, "LocalDataItemUpdatedEngineEvent", 0},
        {31, "ServerPropertyChangedEngineEvent", 0},
        {32, "TextMessagesMarkedAsReadEngineEvent", 0},
        {33, "33", 1},
        {-1, "-1", 1},
    };
    for (const Case &c : cases) {
        // Adds the value to failure messages, since the checks below are the same lines for all
        // the cases.
        SCOPED_TRACE(c.value);
        // Made anew in each round, so a critical from one case is not counted in the next. It must
        // exist before the type is constructed, because the count covers the constructor as well
        // as toInt() and name().
        LogCapture log;
        const EngineEventType type(c.value);
        EXPECT_EQ(type.toInt(), c.value);
        EXPECT_EQ(type.name(), QLatin1String(c.name));
        EXPECT_EQ(log.criticalCount(), c.criticals);
        // The text is compared only where a critical is expected. For 33 it must read: Unexpected
        // m_value: "33".
        if (c.criticals > 0) {
            EXPECT_EQ(log.singleCritical(), QStringLiteral("Unexpected m_value: \"%1\"").arg(c.value));
        }
    }
}

// Guards the pairing of class and kind. If UserUpdatedEngineEvent carried the kind UserDeleted,
// the recorder would try to copy it as UserDeletedEngineEvent, report the mismatch and store
// nothing, and the list of names would then be one short as well.
TEST(EngineEventTest, EveryClassCarriesTheKindNamedAfterIt)
{
    // Serves as both the new and the old user below: the field values do not matter in this test,
    // only the kinds do.
    const User user(1, QStringLiteral("ann"), QStringLiteral("h"), UserStatus::Active, false, UserProperties(), 1, 2);
    const AttachmentUploadTask upload(4, QStringLiteral("/tmp/u"), AttachmentUploadTaskState::Active);
    const AttachmentDownloadTask download(4, QStringLiteral("/tmp/d"), AttachmentDownloadTaskState::Completed);
    const LocalDataItem item(8, LocalDataItemDataType::TextMessagesReadTimestamps, QByteArray());
    const TextMessageSet messages(textMessage(9));

    struct Case {
        const char *className;
        // Takes the recorder instead of returning an event, because the events are of different
        // classes. Each event is a temporary that dies at the end of its record() statement, so
        // what is checked later is the recorder's copy.
        std::function<void(EngineEventRecorder *)> make;
    };
    // The lambdas with [&] refer to the locals above, which is sound because they are called
    // within this function. A new event class needs a line here and a case in the recorder's
    // switch.
    const Case cases[] = {
        {"UserCreatedEngineEvent", [](auto *r) { r->record(UserCreatedEngineEvent(1)); }},
        {"UserUpdatedEngineEvent", [&](auto *r) { r->record(UserUpdatedEngineEvent(user, user, false)); }},
        {"UserDeletedEngineEvent", [](auto *r) { r->record(UserDeletedEngineEvent(1, {}, {})); }},
        {"UserPictureChangedEngineEvent", [](auto *r) { r->record(UserPictureChangedEngineEvent(1)); }},
        {"UserPictureDeletedEngineEvent", [](auto *r) { r->record(UserPictureDeletedEngineEvent(1)); }},
        {"RoomCreatedEngineEvent", [](auto *r) { r->record(RoomCreatedEngineEvent(3)); }},
        {"RoomUpdatedEngineEvent", [](auto *r) { r->record(RoomUpdatedEngineEvent(3)); }},
        {"RoomDeletedEngineEvent", [](auto *r) { r->record(RoomDeletedEngineEvent(3, {}, {})); }},
        {"RoomPictureUpdatedEngineEvent", [](auto *r) { r->record(RoomPictureUpdatedEngineEvent(3)); }},
        {"RoomPictureDeletedEngineEvent", [](auto *r) { r->record(RoomPictureDeletedEngineEvent(3)); }},
        {"ChatHistoryClearedEngineEvent", [](auto *r) { r->record(ChatHistoryClearedEngineEvent(3, {}, {})); }},
        {"UserToRoomRelationCreatedEngineEvent",
         [](auto *r) { r->record(UserToRoomRelationCreatedEngineEvent(1, 3)); }},
        {"UserToRoomRelationUpdatedEngineEvent",
         [](auto *r) { r->record(UserToRoomRelationUpdatedEngineEvent(1, 3)); }},
        {"UserToRoomRelationDeletedEngineEvent",
         [](auto *r) { r->record(UserToRoomRelationDeletedEngineEvent(1, 3, {})); }},
        {"TextMessagesCreatedEngineEvent", [&](auto *r) { r->record(TextMessagesCreatedEngineEvent(messages, true)); }},
        {"TextMessagesUpdatedEngineEvent",
         [&](auto *r) { r->record(TextMessagesUpdatedEngineEvent(messages, messages)); }},
        {"TextMessageDeletedEngineEvent", [](auto *r) { r->record(TextMessageDeletedEngineEvent(textMessage(9))); }},
        {"AttachmentCreatedEngineEvent", [](auto *r) { r->record(AttachmentCreatedEngineEvent(attachment(4))); }},
        {"AttachmentUpdatedEngineEvent",
         [](auto *r) { r->record(AttachmentUpdatedEngineEvent(attachment(4), attachment(4))); }},
        {"AttachmentDeletedEngineEvent", [](auto *r) { r->record(AttachmentDeletedEngineEvent(4, 5)); }},
        {"AttachmentUploadTaskCreatedEngineEvent",
         [&](auto *r) { r->record(AttachmentUploadTaskCreatedEngineEvent(upload, attachment(4))); }},
        {"AttachmentUploadTaskUpdatedEngineEvent",
         [&](auto *r) { r->record(AttachmentUploadTaskUpdatedEngineEvent(upload, upload)); }},
        {"AttachmentUploadTaskDeletedEngineEvent",
         [&](auto *r) { r->record(AttachmentUploadTaskDeletedEngineEvent(upload)); }},
        {"AttachmentDownloadTaskCreatedEngineEvent",
         [&](auto *r) { r->record(AttachmentDownloadTaskCreatedEngineEvent(download, attachment(4))); }},
        {"AttachmentDownloadTaskUpdatedEngineEvent",
         [&](auto *r) { r->record(AttachmentDownloadTaskUpdatedEngineEvent(download, download)); }},
        {"AttachmentDownloadTaskDeletedEngineEvent",
         [&](auto *r) { r->record(AttachmentDownloadTaskDeletedEngineEvent(download)); }},
        {"LocalDataItemCreatedEngineEvent", [&](auto *r) { r->record(LocalDataItemCreatedEngineEvent(item)); }},
        {"LocalDataItemDeletedEngineEvent", [&](auto *r) { r->record(LocalDataItemDeletedEngineEvent(item)); }},
        {"ServerPropertyChangedEngineEvent",
         [](auto *r) {
             // The null old property stands for a type that had never been stored.
             r->record(
                 ServerPropertyChangedEngineEvent(ServerProperty::fromServerId("0123456789abcdef"), ServerProperty()));
         }},
        {"TextMessagesMarkedAsReadEngineEvent", [](auto *r) { r->record(TextMessagesMarkedAsReadEngineEvent(1)); }},
    };
    // One recorder takes all the events, so the final comparison checks their order and number as
    // well as their names.
    EngineEventRecorder recorder;
    QStringList expected;
    for (const Case &c : cases) {
        c.make(&recorder);
        expected.append(QLatin1String(c.className));
    }
    // Compares the lists as a whole: an event the recorder dropped leaves the actual list shorter
    // than the expected one, and the names after it are shifted.
    EXPECT_EQ(recorder.names(), expected);
}

// These kinds print their class name and an empty pair of brackets. The ids and the message passed
// in must not appear, so UserCreatedEngineEvent(7) gives no trace of the 7. Giving one of these
// events a text of its own means moving its line to the next test.
TEST(EngineEventTest, KindsWithoutOwnTextPrintNoFields)
{
    EXPECT_EQ(AttachmentDeletedEngineEvent(4, 5).toString(), QStringLiteral("AttachmentDeletedEngineEvent[]"));
    EXPECT_EQ(UserCreatedEngineEvent(7).toString(), QStringLiteral("UserCreatedEngineEvent[]"));
    EXPECT_EQ(TextMessageDeletedEngineEvent(textMessage(9)).toString(),
              QStringLiteral("TextMessageDeletedEngineEvent[]"));
    EXPECT_EQ(TextMessagesMarkedAsReadEngineEvent(7).toString(),
              QStringLiteral("TextMessagesMarkedAsReadEngineEvent[]"));
}

// Compares the complete text of each event that prints fields. Values with a text of their own,
// such as tasks and messages, are expected through their own toString(), so a change in their
// format does not break this test.
TEST(EngineEventTest, OwnTextsListTheirFields)
{
    const AttachmentUploadTask upload(4, QStringLiteral("/tmp/u"), AttachmentUploadTaskState::Paused);
    const AttachmentDownloadTask download(4, QStringLiteral("/tmp/d"), AttachmentDownloadTaskState::Completed);
    const LocalDataItem item(8, LocalDataItemDataType::Undefined, QByteArray("x"));
    const ServerProperty serverId = ServerProperty::fromServerId("0123456789abcdef");
    // The ids are passed in descending order, but the expected texts use this same set's
    // toString(), so the test does not depend on how the set orders them.
    const TextMessageSet messages(QList<TextMessage>{textMessage(10), textMessage(9)});

    // Both strings are computed while the table is built, so no event has to outlive its own line.
    struct Case {
        QString text;
        QString expected;
    };
    // Deleted attachments appear as a count and notified users as a list: the ids 11 and 12 give
    // m_deletedAttachmentIds.size()=2, while the users 1, 3 and 7 give {1,3,7}. Empty lists still
    // print, as 0 and {}. Where two values are filled in, one arg() call takes both, so a percent
    // marker inside the first value cannot be replaced by the second. The download update uses %1
    // twice because its old and new tasks are the same.
    const Case cases[] = {
        {UserDeletedEngineEvent(7, {11, 12}, {1, 3, 7}).toString(),
         QStringLiteral(
             "UserDeletedEngineEvent[m_userId=7, m_deletedAttachmentIds.size()=2, m_usersToNotify={1,3,7}]")},
        {UserDeletedEngineEvent(7, {}, {}).toString(),
         QStringLiteral("UserDeletedEngineEvent[m_userId=7, m_deletedAttachmentIds.size()=0, m_usersToNotify={}]")},
        {UserPictureChangedEngineEvent(7).toString(), QStringLiteral("UserPictureChangedEngineEvent[m_userId=7]")},
        {UserPictureDeletedEngineEvent(7).toString(), QStringLiteral("UserPictureDeletedEngineEvent[m_userId=7]")},
        {RoomCreatedEngineEvent(3).toString(), QStringLiteral("RoomCreatedEngineEvent[m_roomId=3]")},
        {RoomUpdatedEngineEvent(3).toString(), QStringLiteral("RoomUpdatedEngineEvent[m_roomId=3]")},
        {RoomPictureUpdatedEngineEvent(3).toString(), QStringLiteral("RoomPictureUpdatedEngineEvent[m_roomId=3]")},
        {RoomPictureDeletedEngineEvent(3).toString(), QStringLiteral("RoomPictureDeletedEngineEvent[m_roomId=3]")},
        {RoomDeletedEngineEvent(3, {4}, {2}).toString(),
         QStringLiteral("RoomDeletedEngineEvent[m_roomId=3, m_deletedAttachmentIds.size()=1, m_usersToNotify={2}]")},
        {ChatHistoryClearedEngineEvent(3, {}, {2, 5}).toString(),
         QStringLiteral(
             "ChatHistoryClearedEngineEvent[m_roomId=3, m_deletedAttachmentIds.size()=0, m_usersToNotify={2,5}]")},
        {UserToRoomRelationCreatedEngineEvent(1, 3).toString(),
         QStringLiteral("UserToRoomRelationCreatedEngineEvent[m_userId=1, m_roomId=3]")},
        {UserToRoomRelationUpdatedEngineEvent(1, 3).toString(),
         QStringLiteral("UserToRoomRelationUpdatedEngineEvent[m_userId=1, m_roomId=3]")},
        {UserToRoomRelationDeletedEngineEvent(1, 3, {1, 2}).toString(),
         QStringLiteral("UserToRoomRelationDeletedEngineEvent[m_userId=1, m_roomId=3, m_usersToNotify={1,2}]")},
        {TextMessagesCreatedEngineEvent(messages, false).toString(),
         QStringLiteral("TextMessagesCreatedEngineEvent[m_textMessages=%1, m_isNewlyCreated=false]")
             .arg(messages.toString())},
        {TextMessagesUpdatedEngineEvent(messages, TextMessageSet()).toString(),
         QStringLiteral("TextMessagesUpdatedEngineEvent[m_textMessages=%1, m_oldTextMessages=TextMessageSet[]]")
             .arg(messages.toString())},
        {AttachmentUploadTaskCreatedEngineEvent(upload, attachment(4)).toString(),
         QStringLiteral("AttachmentUploadTaskCreatedEngineEvent[m_attachmentUploadTask=%1, m_attachment=%2]")
             .arg(upload.toString(), attachment(4).toString())},
        {AttachmentUploadTaskUpdatedEngineEvent(upload, AttachmentUploadTask()).toString(),
         QStringLiteral("AttachmentUploadTaskUpdatedEngineEvent[m_attachmentUploadTask=%1, "
                        "m_oldAttachmentUploadTask=%2]")
             .arg(upload.toString(), AttachmentUploadTask().toString())},
        {AttachmentUploadTaskDeletedEngineEvent(upload).toString(),
         QStringLiteral("AttachmentUploadTaskDeletedEngineEvent[m_deletedAttachmentUploadTask=%1]")
             .arg(upload.toString())},
        {AttachmentDownloadTaskCreatedEngineEvent(download, attachment(4)).toString(),
         QStringLiteral("AttachmentDownloadTaskCreatedEngineEvent[m_attachmentDownloadTask=%1, m_attachment=%2]")
             .arg(download.toString(), attachment(4).toString())},
        {AttachmentDownloadTaskUpdatedEngineEvent(download, download).toString(),
         QStringLiteral("AttachmentDownloadTaskUpdatedEngineEvent[m_attachmentDownloadTask=%1, "
                        "m_oldAttachmentDownloadTask=%1]")
             .arg(download.toString())},
        {AttachmentDownloadTaskDeletedEngineEvent(download).toString(),
         QStringLiteral("AttachmentDownloadTaskDeletedEngineEvent[m_deletedAttachmentDownloadTask=%1]")
             .arg(download.toString())},
        {LocalDataItemCreatedEngineEvent(item).toString(),
         QStringLiteral("LocalDataItemCreatedEngineEvent[m_localDataItem=%1]").arg(item.toString())},
        {LocalDataItemDeletedEngineEvent(item).toString(),
         QStringLiteral("LocalDataItemDeletedEngineEvent[m_localDataItem=%1]").arg(item.toString())},
        {ServerPropertyChangedEngineEvent(serverId, ServerProperty()).toString(),
         QStringLiteral(
             "ServerPropertyChangedEngineEvent[m_serverProperty=%1, m_oldServerProperty=ServerProperty[Null]]")
             .arg(serverId.toString())},
    };
    // No trace is needed to find a failing case, as both strings start with the class name.
    for (const Case &c : cases)
        EXPECT_EQ(c.text, c.expected);
}

// Uses different values for neighbouring fields of the same type, so that a swap in the
// constructor or in a getter would show.
TEST(EngineEventTest, GettersGiveTheFieldsAsConstructed)
{
    const UserDeletedEngineEvent deleted(7, {11, 12}, {1, 3, 7});
    EXPECT_EQ(deleted.type().value(), EngineEventType::UserDeleted);
    EXPECT_EQ(deleted.userId(), 7);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(deleted.deletedAttachmentIds(), (QList<qint64>{11, 12}));
    EXPECT_EQ(deleted.usersToNotify(), (QList<qint64>{1, 3, 7}));

    const TextMessagesCreatedEngineEvent created(TextMessageSet(textMessage(9)), true);
    // Asserts instead of expecting, because first() on an empty list in the next line would be
    // invalid; a wrong size ends the test here.
    ASSERT_EQ(created.textMessages().size(), 1);
    EXPECT_EQ(created.textMessages().textMessages().first().textMessageId(), 9);
    EXPECT_TRUE(created.isNewlyCreated());

    // Both ids are plain integers, so the compiler would accept them in either order; 4 and 5 tell
    // them apart.
    const AttachmentDeletedEngineEvent attachmentDeleted(4, 5);
    EXPECT_EQ(attachmentDeleted.attachmentId(), 4);
    EXPECT_EQ(attachmentDeleted.textMessageId(), 5);
}
