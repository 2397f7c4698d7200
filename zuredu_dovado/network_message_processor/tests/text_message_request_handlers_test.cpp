/*
 * Exercises the requests that create, change, mark as read and delete text messages, and checks
 * them by the answer, the stored message, the events that reach logged-in clients and the log. A
 * test usually creates its message through the handler, sends a request with handle or
 * dispatchedAnswer, and then reads the message back with stored, so that a good answer alone is
 * not enough to pass. Texts beginning with "Permission denied" are expected only from
 * dispatchedAnswer. Tables of cases run in order against the same storage, and in the read
 * timestamp test a case builds on what the one before it left behind.
 */
#include "text_message_handler_fixture.h"

#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "delete_text_message_request.h"
#include "log_capture.h"
#include "room.h"
#include "room_dao.h"
#include "room_engine.h"
#include "set_issue_assignees_request.h"
#include "set_issue_status_request.h"
#include "set_issue_type_request.h"
#include "set_meeting_date_time_duration_request.h"
#include "set_text_message_priority_request.h"
#include "set_text_message_type_request.h"
#include "set_text_message_user_reaction_request.h"
#include "set_text_messages_read_timestamps_request.h"
#include "text_message/text_message_handler_util.h"
#include "text_message_changed_event.h"
#include "text_message_created_event.h"
#include "text_message_deleted_event.h"
#include "update_text_message_request.h"
#include "update_text_message_response.h"
#include "user_dao.h"

#include <QDateTime>

#include <algorithm>
#include <functional>

using namespace client_server_protocol;
using network_message_processor_impl::TextMessageHandlerUtil;

namespace {

// Adds to the fixture a clock, a short way to create a message through the handler and a way to
// change the permissions of m_room. Tests that need a message written without the handler call
// insertTextMessage instead.
class TextMessageRequestHandlersTest : public TextMessageHandlerFixture
{
protected:
    // Milliseconds since the epoch, the unit of the stored edit and read times. A value taken
    // before a request is therefore a lower bound for the times that the request sets.
    static qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

    // A message of the user created through the handler; its id.
    qint64 create(qint64 userId, qint64 roomId, qint64 parentId = 0, const QString &text = QStringLiteral("hi"),
                  const QByteArray &properties = QByteArray())
    {
        // The type and markup are fixed to Regular and TextPlain, so a test that needs another
        // type changes it afterwards with an update or a setter. A parentId of 0 makes a top level
        // message.
        const auto response = handle<CreateTextMessageResponse>(
            userId, CreateTextMessageRequest(1, roomId, parentId, TextMessageType::Regular, TextMarkupType::TextPlain,
                                             text, properties));
        // An ASSERT macro returns without a value and cannot be used in a function that returns an
        // id. The check is therefore a non-fatal one, and -1 stands for a missing answer, which
        // callers can tell from a real id because those are above 0.
        EXPECT_NE(response, nullptr);
        return response ? response->createdTextMessageId() : -1;
    }

    // The room's own permissions.
    void setRoomPermissions(const RoomPermissions &permissions)
    {
        // Room and properties are local copies. The changed properties have to be put back into
        // the room and the room handed to updateRoom, or the engine would go on with the old
        // permissions.
        Room room = engine()->roomEngine()->roomByRoomId(m_room);
        RoomProperties properties = room.properties();
        // Starting from the room's present properties changes the permissions alone. The
        // permissions are replaced as a whole: a later call with a default RoomPermissions takes
        // back what an earlier call denied.
        properties.setSpecificRoomPermissions(permissions);
        room.setProperties(properties);
        // A refused update would leave the old permissions in place, and the tests would then fail
        // later at a place that does not show the cause.
        EXPECT_FALSE(engine()->roomEngine()->updateRoom(room).isRefused());
    }
};

// The properties sent mix fields that the author may choose with fields that the server has to
// fill itself: the edit time, the read marks and the reactions. The first kind must come back as
// sent, the second must not.
TEST_F(TextMessageRequestHandlersTest, ACreatedMessageKeepsOnlyTheAuthorsChoicesAndReachesTheOtherMembers)
{
    // Bob has to be logged in before the message is created, because the event is sent to clients
    // that are connected at that time.
    const LoggedInClient bob = loggedInClient(m_bob);
    TextMessageProperties sent;
    sent.setPriority(TextMessagePriority::High);
    sent.setIssueType(IssueType::Bug);
    sent.setIssueStatus(IssueStatus::InProgress);
    sent.setIssueAssignees(FlatSet<qint64>{m_bob});
    sent.setDateTimeDuration(DateTimeDuration(5000, 60000));
    // The test makes no message 77 beforehand, yet expects the reference to be stored as sent.
    sent.setRepliedToTextMessageId(77);
    // The values 123 and 456 lie far before the present, so the checks against the time taken
    // below can tell them from times set by the server.
    sent.setLastEditedUtcMillis(123);
    sent.setTextMessageReadTimestamps(TextMessageReadTimestamps{{m_bob, 456}});
    sent.userReactions().setUserReaction(m_bob, QStringLiteral("+1"));
    const qint64 before = now();

    // The properties travel as bytes, so the test also covers writing them on the client's side
    // and reading them back in the handler.
    const qint64 textMessageId = create(m_ann, m_room, 0, QStringLiteral("hello"), sent.toByteArray());
    ASSERT_GT(textMessageId, 0);
    const TextMessage message = stored(textMessageId);
    EXPECT_EQ(message.userId(), m_ann);
    EXPECT_EQ(message.text(), QStringLiteral("hello"));
    const TextMessageProperties &kept = message.properties();
    EXPECT_EQ(kept.priority(), TextMessagePriority::High);
    EXPECT_EQ(kept.issueType(), IssueType::Bug);
    EXPECT_EQ(kept.issueStatus(), IssueStatus::InProgress);
    EXPECT_EQ(kept.issueAssignees(), FlatSet<qint64>{m_bob});
    EXPECT_EQ(kept.dateTimeDuration(), DateTimeDuration(5000, 60000));
    EXPECT_EQ(kept.repliedToTextMessageId(), 77);
    EXPECT_GE(kept.lastEditedUtcMillis(), before);
    // Bob's mark from the request is dropped and the author counts as the only reader. This is an
    // ASSERT because the next line reads Ann's time, which would be a default value if she had no
    // mark.
    ASSERT_EQ(kept.textMessageReadTimestamps().keys(), QList<qint64>{m_ann});
    EXPECT_GE(kept.textMessageReadTimestamps().value(m_ann), before);
    EXPECT_TRUE(kept.userReactions().groups().isEmpty());

    const auto event = waitForMessage<TextMessageCreatedEvent>(bob);
    ASSERT_NE(event, nullptr);
    // The event carries the whole message as it was stored, with the times set by the server, and
    // not the properties as they were sent.
    EXPECT_EQ(event->textMessage(), message);

    // A discussion under it.
    const qint64 reply = create(m_bob, m_room, textMessageId);
    ASSERT_GT(reply, 0);
    EXPECT_EQ(stored(reply).parentTextMessageId(), textMessageId);
}

// Runs one table through both outcomes, a stored message and a refusal. A refusal must leave the
// number of messages as it was and must be logged once, either by the handler as a warning or by
// the engine as a critical line.
TEST_F(TextMessageRequestHandlersTest, ACreationThatCannotBeStoredIsAnsweredWithAnError)
{
    const qint64 topLevel = create(m_ann, m_room);
    const qint64 discussion = create(m_ann, m_room, topLevel);
    // Carl's messages in the other room serve as parents that exist but do not belong to the room
    // named in the request. Ann must not learn from the answer that they exist.
    const qint64 elsewhere = create(m_carl, m_otherRoom);
    const qint64 discussionElsewhere = create(m_carl, m_otherRoom, elsewhere);
    // Each letter takes one byte in UTF-8, so this text is exactly 1048576 bytes long and still
    // allowed. One more letter makes the 1048577 bytes named in the second case.
    const QString longest(TextMessageHandlerUtil::MaxTextUtf8Bytes, QLatin1Char('a'));
    // Three bytes of UTF-8 each: a third as many characters exceed the bound.
    const QString wide(TextMessageHandlerUtil::MaxTextUtf8Bytes / 3 + 1, QChar(0x20AC));

    struct Case
    {
        const char *name;
        qint64 roomId;
        qint64 parentId;
        QString text;
        QString error;    // empty: created
        QString critical; // the engine's line for a refusal the handler does not word itself; else a warning
    };
    const Case cases[] = {
        {"the longest text", m_room, 0, longest, QString(), QString()},
        {"a longer text", m_room, 0, longest + QLatin1Char('a'),
         QStringLiteral("Text too long: 1048577 bytes of UTF-8, at most 1048576 allowed"), QString()},
        {"a text of wide characters", m_room, 0, wide,
         QStringLiteral("Text too long: 1048578 bytes of UTF-8, at most 1048576 allowed"), QString()},
        {"a missing parent", m_room, 999, QStringLiteral("x"),
         QStringLiteral("TextMessage not found by textMessageId=999."), QString()},
        {"a negative parent", m_room, -5, QStringLiteral("x"),
         QStringLiteral("TextMessage not found by textMessageId=-5."), QString()},
        {"a discussion parent", m_room, discussion, QStringLiteral("x"),
         QStringLiteral("Top level TextMessage expected by textMessageId=%1.").arg(discussion), QString()},
        // Told as a missing one: the room may be one the requester does not see.
        {"a parent of another room", m_room, elsewhere, QStringLiteral("x"),
         QStringLiteral("TextMessage not found by textMessageId=%1.").arg(elsewhere), QString()},
        {"a discussion parent of another room", m_room, discussionElsewhere, QStringLiteral("x"),
         QStringLiteral("TextMessage not found by textMessageId=%1.").arg(discussionElsewhere), QString()},
        {"a missing room", 999, 0, QStringLiteral("x"), QStringLiteral("TextMessage not created in roomId=999."),
         QStringLiteral("\"Room not found by roomId=999.\"")},
    };
    // The cases do not depend on each other's messages: the ids they use as parents were all
    // created before the loop, and none of the cases changes them.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, since the first case stores a message and raises the count for
        // those after it.
        const qint64 countBefore = messages()->textMessageCount();
        // Created inside the loop and before the request, so that it holds the lines of this case
        // alone.
        LogCapture log;
        const auto response = handle<CreateTextMessageResponse>(
            m_ann, CreateTextMessageRequest(4, c.roomId, c.parentId, TextMessageType::Regular,
                                            TextMarkupType::TextPlain, c.text, QByteArray()));
        ASSERT_NE(response, nullptr);
        // Each refusal is logged once: by the handler in the words it answers, or by the engine.
        const bool refusedByHandler = !c.error.isEmpty() && c.critical.isEmpty();
        // The whole list is compared, so a second warning fails the test as well. When the engine
        // refuses, as for room 999, the handler must add no warning of its own.
        EXPECT_EQ(log.messages(QtWarningMsg),
                  refusedByHandler ? QStringList{QStringLiteral("CreateTextMessageRequest refused: ") + c.error}
                                   : QStringList());
        EXPECT_EQ(log.criticals(), c.critical.isEmpty() ? QStringList() : QStringList{c.critical});
        EXPECT_EQ(response->requestId(), 4u);
        if (c.error.isEmpty()) {
            EXPECT_EQ(response->error().errorCode(), 0);
            EXPECT_EQ(stored(response->createdTextMessageId()).text(), c.text);
        } else {
            EXPECT_EQ(response->error().errorCode(), 1);
            EXPECT_EQ(response->error().errorText(), c.error);
            // A refused creation answers with -1 as the id, so a client cannot take it for a
            // stored message.
            EXPECT_EQ(response->createdTextMessageId(), -1);
            EXPECT_EQ(messages()->textMessageCount(), countBefore);
        }
    }
}

// Bob edits a message that Ann wrote. Content and the editor's choices come from the request,
// reactions come from the stored message, and the edit and read times are set anew.
TEST_F(TextMessageRequestHandlersTest, AnUpdateRewritesTheContentKeepsTheReactionsAndMakesTheEditorTheOnlyReader)
{
    const LoggedInClient ann = loggedInClient(m_ann);
    const qint64 textMessageId = create(m_ann, m_room);
    TextMessageProperties sent;
    sent.setPriority(TextMessagePriority::Low);
    sent.setIssueAssignees(FlatSet<qint64>{m_ann, m_bob});
    sent.setRepliedToTextMessageId(3);
    sent.userReactions().setUserReaction(m_ann, QStringLiteral("x")); // not taken over
    // A reaction made through its own request is the one that has to survive. Ann's "x" in the
    // update's properties must neither replace it nor be added to it.
    ASSERT_EQ(handle<SetTextMessageUserReactionResponse>(
                  m_bob, SetTextMessageUserReactionRequest(2, textMessageId, QStringLiteral("wow")))
                  ->error(),
              ResponseError());
    // Read from storage before the edit, so the later comparisons cover the reactions as a whole
    // and not just the text "wow".
    const TextMessageUserReactions reactions = stored(textMessageId).properties().userReactions();
    const qint64 before = now();

    const auto response = handle<UpdateTextMessageResponse>(
        m_bob, UpdateTextMessageRequest(3, textMessageId, TextMessageType::Regular, TextMarkupType::TextMarkdown,
                                        QStringLiteral("edited"), sent.toByteArray()));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error(), ResponseError());
    EXPECT_EQ(response->updatedTextMessageId(), textMessageId);
    const TextMessage message = stored(textMessageId);
    EXPECT_EQ(message.text(), QStringLiteral("edited"));
    EXPECT_EQ(message.textMarkupType(), TextMarkupType::TextMarkdown);
    EXPECT_EQ(message.properties().priority(), TextMessagePriority::Low);
    EXPECT_EQ(message.properties().issueAssignees(), (FlatSet<qint64>{m_ann, m_bob}));
    EXPECT_EQ(message.properties().repliedToTextMessageId(), 3);
    EXPECT_EQ(message.properties().userReactions(), reactions);
    // Ann had a mark as the author and loses it, because she has not yet seen the edited text. Bob
    // has seen it, having written it.
    EXPECT_EQ(message.properties().textMessageReadTimestamps().keys(), QList<qint64>{m_bob});
    EXPECT_GE(message.properties().lastEditedUtcMillis(), before);
    EXPECT_GE(message.lastModifiedUtcMillis(), before);
    // A changed event for Bob's earlier reaction may reach Ann first. The wait therefore goes on
    // until an event equals the message as edited, rather than checking the first one that comes.
    ASSERT_TRUE(waitFor([&] {
        const auto event = waitForMessage<TextMessageChangedEvent>(ann);
        return event && event->textMessage() == message;
    }));

    // Empty properties give the defaults of the fields the editor chooses.
    ASSERT_EQ(handle<UpdateTextMessageResponse>(
                  m_bob, UpdateTextMessageRequest(4, textMessageId, TextMessageType::Regular,
                                                  TextMarkupType::TextPlain, QStringLiteral("again"), QByteArray()))
                  ->error(),
              ResponseError());
    // An update replaces the chosen fields instead of merging them: Low goes back to Normal, both
    // assignees are gone and the reference 3 becomes -1. The reactions are still Bob's, since they
    // are not the editor's to choose.
    const TextMessageProperties reset = stored(textMessageId).properties();
    EXPECT_EQ(reset.priority(), TextMessagePriority::Normal);
    EXPECT_TRUE(reset.issueAssignees().isEmpty());
    EXPECT_EQ(reset.repliedToTextMessageId(), -1);
    EXPECT_EQ(reset.userReactions(), reactions);
}

// Uses dispatchedAnswer because the refusal of a type depends on the room's permissions. The
// checks after the refusals make sure that none of them left half of a change behind.
TEST_F(TextMessageRequestHandlersTest, AnUpdateIsRefusedForAMissingMessageATooLongTextAndAForbiddenType)
{
    const qint64 textMessageId = create(m_ann, m_room);
    // Only issues are denied. The last update of this test relies on meetings being left as they
    // are by default.
    setRoomPermissions(RoomPermissions::Builder().canCreateIssues(PermissionState::Denied).build());
    const auto update = [&](qint64 id, const TextMessageType &type, const QString &text) {
        return dispatchedAnswer<UpdateTextMessageResponse>(
            m_ann, QByteArray(), UpdateTextMessageRequest(6, id, type, TextMarkupType::TextPlain, text, QByteArray()));
    };

    const auto missing = update(999, TextMessageType::Regular, QStringLiteral("x"));
    // The missing message is found out while the permission is checked, hence the prefix that the
    // same case does not have when it is sent with handle.
    EXPECT_EQ(missing->error().errorText(),
              QStringLiteral("Permission denied: TextMessage not found by textMessageId=999."));
    EXPECT_EQ(missing->updatedTextMessageId(), -1);
    // One byte above the bound. Only the start of the text is compared here; the full wording with
    // its numbers is checked in the creation test.
    const auto tooLong =
        update(textMessageId, TextMessageType::Regular, QString(TextMessageHandlerUtil::MaxTextUtf8Bytes + 1, 'a'));
    EXPECT_EQ(tooLong->error().errorCode(), 1);
    EXPECT_TRUE(tooLong->error().errorText().startsWith(QStringLiteral("Text too long")));
    const auto issue = update(textMessageId, TextMessageType::Issue, QStringLiteral("x"));
    EXPECT_EQ(issue->error().errorText(), QStringLiteral("Permission denied."));
    // "hi" is the default text of create, so neither the long text nor the "x" sent with the
    // forbidden type was stored.
    EXPECT_EQ(stored(textMessageId).text(), QStringLiteral("hi"));
    EXPECT_EQ(stored(textMessageId).textMessageType(), TextMessageType::Regular);

    // Meetings are still allowed there.
    EXPECT_EQ(update(textMessageId, TextMessageType::Meeting, QStringLiteral("y"))->error(), ResponseError());
    EXPECT_EQ(stored(textMessageId).textMessageType(), TextMessageType::Meeting);
}

// One setter: sends its request for the message and checks what it changed.
struct SetterCase
{
    const char *name;
    // Takes the id as a parameter because the loop calls it twice, once with a real message and
    // once with 999, which does not exist.
    std::function<std::shared_ptr<Response>(qint64 textMessageId)> send;
    // Gets the message as read back from storage after the first send. It is not called for the
    // missing message.
    std::function<void(const TextMessage &)> check;
};

// Ann creates a message for each case and Bob changes it, so author and requester can be told
// apart in the read marks. All setters have to agree on three things: the echoed request id, the
// reader list and the answer for a missing message.
TEST_F(TextMessageRequestHandlersTest, EverySetterChangesItsFieldAndMakesTheRequesterTheOnlyReader)
{
    const qint64 assignee = m_bob;
    const SetterCase cases[] = {
        {"priority",
         [this](qint64 id) {
             return handle<SetTextMessagePriorityResponse>(
                 m_bob, SetTextMessagePriorityRequest(7, id, TextMessagePriority::Critical));
         },
         [](const TextMessage &m) { EXPECT_EQ(m.properties().priority(), TextMessagePriority::Critical); }},
        {"issue type",
         [this](qint64 id) {
             return handle<SetIssueTypeResponse>(m_bob, SetIssueTypeRequest(7, id, IssueType::Bug));
         },
         [](const TextMessage &m) { EXPECT_EQ(m.properties().issueType(), IssueType::Bug); }},
        {"issue status",
         [this](qint64 id) {
             return handle<SetIssueStatusResponse>(m_bob,
                                                               SetIssueStatusRequest(7, id, IssueStatus::Done));
         },
         [](const TextMessage &m) { EXPECT_EQ(m.properties().issueStatus(), IssueStatus::Done); }},
        {"assignees",
         [this, assignee](qint64 id) {
             return handle<SetIssueAssigneesResponse>(
                 m_bob, SetIssueAssigneesRequest(7, id, FlatSet<qint64>{assignee, 404}));
         },
         [assignee](const TextMessage &m) {
             EXPECT_EQ(m.properties().issueAssignees(), (FlatSet<qint64>{assignee, 404}));
         }},
        {"meeting time",
         [this](qint64 id) {
             return handle<SetMeetingDateTimeDurationResponse>(
                 m_bob, SetMeetingDateTimeDurationRequest(7, id, DateTimeDuration(9000, 100)));
         },
         [](const TextMessage &m) { EXPECT_EQ(m.properties().dateTimeDuration(), DateTimeDuration(9000, 100)); }},
        {"type Issue",
         [this](qint64 id) {
             return handle<SetTextMessageTypeResponse>(
                 m_bob, SetTextMessageTypeRequest(7, id, TextMessageType::Issue));
         },
         [assignee](const TextMessage &m) {
             // Turning a message into an issue gives it to the requester. Each message starts with
             // the assignees 5 and 7, and Bob's id alone must be left.
             EXPECT_EQ(m.textMessageType(), TextMessageType::Issue);
             EXPECT_EQ(m.properties().issueAssignees(), FlatSet<qint64>{assignee}); // the earlier ones are gone
         }},
        {"type Meeting",
         [this](qint64 id) {
             return handle<SetTextMessageTypeResponse>(
                 m_bob, SetTextMessageTypeRequest(7, id, TextMessageType::Meeting));
         },
         [](const TextMessage &m) {
             EXPECT_EQ(m.textMessageType(), TextMessageType::Meeting);
             // The request names no time, so the handler chooses one near the present. The check
             // accepts a start up to 60000 ms, one minute, before the moment of checking; the
             // length is 1800000 ms, half an hour.
             EXPECT_GE(m.properties().dateTimeDuration().dateTimeUtcMillis(), now() - 60000);
             EXPECT_EQ(m.properties().dateTimeDuration().durationMillis(), 1800000);
         }},
        {"type Regular",
         [this](qint64 id) {
             // First makes the message an issue, which sets Bob as assignee, so that the change
             // back to Regular has something to leave untouched. This first answer is not looked
             // at; the check of the assignee would fail if the step had not worked.
             handle<SetTextMessageTypeResponse>(m_bob,
                                                            SetTextMessageTypeRequest(7, id, TextMessageType::Issue));
             return handle<SetTextMessageTypeResponse>(
                 m_bob, SetTextMessageTypeRequest(7, id, TextMessageType::Regular));
         },
         [assignee](const TextMessage &m) {
             EXPECT_EQ(m.textMessageType(), TextMessageType::Regular);
             EXPECT_EQ(m.properties().issueAssignees(), FlatSet<qint64>{assignee}); // left as it was
         }},
    };
    for (const SetterCase &c : cases) {
        SCOPED_TRACE(c.name);
        TextMessageProperties properties;
        // Two ids that differ from Bob's make it visible whether a setter replaced the assignees
        // or left them alone.
        properties.setIssueAssignees(FlatSet<qint64>{5, 7});
        const qint64 textMessageId = create(m_ann, m_room, 0, QStringLiteral("task"), properties.toByteArray());
        const auto response = c.send(textMessageId);
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->requestId(), 7u);
        EXPECT_EQ(response->error(), ResponseError());
        const TextMessage message = stored(textMessageId);
        c.check(message);
        // The author's mark from the creation is gone, since a setter counts as a change that the
        // others have not seen yet.
        EXPECT_EQ(message.properties().textMessageReadTimestamps().keys(), QList<qint64>{m_bob});

        // Runs the same setter again for a message that does not exist. For the case "type
        // Regular" both of its requests fail and the second one's answer is compared.
        const auto missing = c.send(999);
        ASSERT_NE(missing, nullptr);
        EXPECT_EQ(missing->error().errorText(), QStringLiteral("TextMessage not found by textMessageId=999."));
    }
}

// Being the author of the message is not enough: Ann may not turn it into a type whose creation
// the room denies. A discussion has a further rule, which holds whatever the room permits.
TEST_F(TextMessageRequestHandlersTest, ATypeChangeNeedsTheRightToCreateTheNewType)
{
    const qint64 textMessageId = create(m_ann, m_room);
    const qint64 discussion = create(m_ann, m_room, textMessageId);
    setRoomPermissions(RoomPermissions::Builder()
                           .canCreateIssues(PermissionState::Denied)
                           .canCreateMeetings(PermissionState::Denied)
                           .build());
    for (const TextMessageType type : {TextMessageType(TextMessageType::Issue), TextMessageType(TextMessageType::Meeting)}) {
        SCOPED_TRACE(type.name().toStdString());
        const auto response = dispatchedAnswer<SetTextMessageTypeResponse>(
            m_ann, QByteArray(), SetTextMessageTypeRequest(8, textMessageId, type));
        EXPECT_EQ(response->error().errorText(), QStringLiteral("Permission denied."));
    }
    // Both refusals must leave the stored type alone. Checked once after the loop, since a change
    // made by either would still show here.
    EXPECT_EQ(stored(textMessageId).textMessageType(), TextMessageType::Regular);

    // Takes the denials back, so the refusal that follows can come only from the message being in
    // a discussion. Its text gives that reason, unlike the plain one above.
    setRoomPermissions(RoomPermissions());
    const auto inDiscussion = dispatchedAnswer<SetTextMessageTypeResponse>(
        m_ann, QByteArray(), SetTextMessageTypeRequest(8, discussion, TextMessageType::Meeting));
    EXPECT_EQ(inDiscussion->error().errorText(),
              QStringLiteral("Permission denied: Creating meetings in discussion is forbidden."));
}

// Unlike an edit or a setter, a reaction leaves the read marks of others in place, because the
// content has not changed. An empty reaction text takes the user's reaction away.
TEST_F(TextMessageRequestHandlersTest, AReactionKeepsTheReadMarksAndNeedsTheRightToReadTheRoom)
{
    const qint64 textMessageId = create(m_ann, m_room);
    ASSERT_EQ(handle<SetTextMessagesReadTimestampsResponse>(
                  m_bob, SetTextMessagesReadTimestampsRequest(1, {textMessageId}, {}))
                  ->error(),
              ResponseError());
    const TextMessage before = stored(textMessageId);
    // Ann has a mark as the author and Bob has one from the request above, which gives no times.
    // With a single reader the test could not show that other marks are kept.
    ASSERT_EQ(before.properties().textMessageReadTimestamps().size(), 2);

    const auto reaction = [&](qint64 userId, const QString &text) {
        return dispatchedAnswer<SetTextMessageUserReactionResponse>(
            userId, QByteArray(), SetTextMessageUserReactionRequest(9, textMessageId, text));
    };
    EXPECT_EQ(reaction(m_bob, QStringLiteral("👍"))->error(), ResponseError());
    const TextMessage reacted = stored(textMessageId);
    EXPECT_EQ(reacted.properties().textMessageReadTimestamps(), before.properties().textMessageReadTimestamps());
    ASSERT_EQ(reacted.properties().userReactions().groups().size(), 1);
    // One group with one user in front of it: the reaction is filed under the requester.
    EXPECT_EQ(reacted.properties().userReactions().groups().first().first().userId(), m_bob);
    // Not strictly greater, because both changes may fall within the same millisecond.
    EXPECT_GE(reacted.lastModifiedUtcMillis(), before.lastModifiedUtcMillis());

    EXPECT_EQ(reaction(m_bob, QString())->error(), ResponseError());
    EXPECT_TRUE(stored(textMessageId).properties().userReactions().groups().isEmpty());

    // To an outsider the message is as missing as one that never was.
    const auto outsider = reaction(m_carl, QStringLiteral("👎"));
    EXPECT_EQ(outsider->error().errorText(),
              QStringLiteral("TextMessage not found by textMessageId=%1.").arg(textMessageId));
    EXPECT_TRUE(stored(textMessageId).properties().userReactions().groups().isEmpty());
}

// A change the engine refuses is answered as not made. The client hears of a missing message by name, logged
// once as the handler's warning; a refusal it could not have foreseen is logged by the engine first.
TEST_F(TextMessageRequestHandlersTest, AChangeTheEngineRefusesIsAnsweredAsNotMadeAndLoggedOnce)
{
    // A message whose author the storage no longer knows: the engine refuses to store it again. The author comes
    // back before the turn's transaction is committed, which checks the message's reference to him only then.
    const User dave = insertUser(QStringLiteral("dave"));
    const TextMessage orphan = insertTextMessage(dave.userId(), m_room);
    // SQLite then checks foreign keys at the commit instead of at each statement. Without it the
    // deletion below would fail, or would affect the message that still refers to the user.
    execDirect("PRAGMA defer_foreign_keys = ON");
    storage()->userDao()->deleteUserByUserId(dave.userId());
    const qint64 orphanId = orphan.textMessageId();
    const QString notUpdated = QStringLiteral("TextMessage not updated by textMessageId=%1.").arg(orphanId);
    const QString daveMissing = QStringLiteral("\"User not found by userId=%1.\"").arg(dave.userId());
    const QString missing = QStringLiteral("TextMessage not found by textMessageId=999.");

    // Turns a missing answer into a text that equals none of the expected ones, so the case fails
    // with a readable difference instead of following a null pointer.
    const auto errorText = [](const auto &response) {
        return response ? response->error().errorText() : QStringLiteral("no answer");
    };
    const auto update = [&](qint64 id) {
        return errorText(handle<UpdateTextMessageResponse>(
            m_ann,
            UpdateTextMessageRequest(6, id, TextMessageType::Regular, TextMarkupType::TextPlain, QStringLiteral("x"),
                                     QByteArray())));
    };
    const auto setPriority = [&](qint64 id) {
        return errorText(handle<SetTextMessagePriorityResponse>(
            m_ann, SetTextMessagePriorityRequest(3, id, TextMessagePriority::High)));
    };
    // The warning repeats the error text behind the name of the request. For the orphan the
    // engine's line gives the cause, the missing author, which the client is not told.
    const struct {
        const char *name;
        std::function<QString()> send;
        QString error;
        QString warning;
        QString critical; // empty: none
    } cases[] = {
        {"an update of a message whose author is gone", [&] { return update(orphanId); }, notUpdated,
         QStringLiteral("UpdateTextMessageRequest refused: ") + notUpdated, daveMissing},
        {"a setter on a message whose author is gone", [&] { return setPriority(orphanId); }, notUpdated,
         QStringLiteral("SetTextMessagePriorityRequest refused: ") + notUpdated, daveMissing},
        {"an update of a missing message", [&] { return update(999); }, missing,
         QStringLiteral("UpdateTextMessageRequest refused: ") + missing, QString()},
        {"a setter on a missing message", [&] { return setPriority(999); }, missing,
         QStringLiteral("SetTextMessagePriorityRequest refused: ") + missing, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Events of the steps before, such as the insertions, would otherwise count as sent by
        // this case.
        events().clear();
        LogCapture log;
        EXPECT_EQ(c.send(), c.error);
        EXPECT_EQ(log.messages(QtWarningMsg), QStringList{c.warning});
        EXPECT_EQ(log.criticals(), c.critical.isEmpty() ? QStringList() : QStringList{c.critical});
        if (!c.critical.isEmpty()) {
            // The engine's line comes before the handler's. Other lines may come between or before them (a
            // session of an earlier step that ends now logs at debug level).
            const QList<LogCapture::Line> lines = log.lines();
            // Gives the position of the first line of a type, or the number of lines if there is
            // none. A missing critical line would thus come out as the greatest position, and the
            // comparison below would fail.
            const auto indexOf = [&](QtMsgType type) {
                return std::find_if(lines.cbegin(), lines.cend(), [&](const LogCapture::Line &line) {
                           return line.type == type;
                       }) - lines.cbegin();
            };
            EXPECT_LT(indexOf(QtCriticalMsg), indexOf(QtWarningMsg));
        }
        // A refused change must not be announced. The names that were collected are printed when
        // the check fails.
        EXPECT_TRUE(events().names().filter(QStringLiteral("TextMessage")).isEmpty())
            << events().names().join(' ').toStdString();
        EXPECT_EQ(stored(orphanId), orphan);
    }
    // Has to come before the commit that ends the turn: the orphan still refers to Dave, and the
    // deferred check would fail without him.
    storage()->userDao()->insertOrReplaceUser(dave);
}

// A read time before the earliest allowed is raised to it, and one in the future is lowered to
// now. The cases share two messages and run in order, so an expected value may stem from an
// earlier case.
TEST_F(TextMessageRequestHandlersTest, ReadTimestampsAreHeldBetweenTheEarliestTimeAndNow)
{
    const LoggedInClient ann = loggedInClient(m_ann);
    const qint64 first = create(m_ann, m_room);
    const qint64 second = create(m_ann, m_room);
    const qint64 elsewhere = create(m_carl, m_otherRoom);
    const qint64 earliest = TextMessageHandlerUtil::EarliestReadTimestampUtcMillis;
    const qint64 past = earliest + 1000;

    struct Case
    {
        const char *name;
        QList<qint64> ids;
        QList<qint64> times;
        // Empty means success. A text may also come with a partial success, as in the last case,
        // where the error code is 1 although two messages were marked.
        QString error;
        // Bob's read time of the first and second message afterwards: -1 none, 0 about now.
        qint64 firstRead;
        qint64 secondRead;
    };
    // The same id 10001 times. The limit counts the entries of the list, not the different ids in
    // it.
    const QList<qint64> tooMany(TextMessageHandlerUtil::MaxIdCount + 1, first);
    // Traced for the second message: no mark through the third case, then past + 5 from the
    // fourth, which the fifth leaves alone, and about now after the last. The first message goes
    // from none to the earliest time, and then to about now in the fifth case.
    const Case cases[] = {
        {"fewer times than ids",
         {first, second},
         {past},
         QStringLiteral("Read timestamps do not match the text "
                        "message ids: 1 timestamps for 2 ids"),
         -1,
         -1},
        {"too many ids",
         tooMany,
         {},
         QStringLiteral("Too many text message ids: 10001, at most 10000 allowed"),
         -1,
         -1},
        {"a time before the earliest", {first}, {0}, QString(), earliest, -1},
        {"a repeated id takes its last time", {second, second}, {past, past + 5}, QString(), earliest, past + 5},
        {"a time in the future", {first}, {now() + 3600000}, QString(), 0, past + 5},
        {"without times, now; a message elsewhere is refused and named, the others are kept",
         {first, second, elsewhere},
         {},
         QStringLiteral("Read marks not set for text messages the reader may not see: readerUserId=%1, "
                        "textMessageIds=%2")
             .arg(m_bob)
             .arg(elsewhere),
         0,
         0},
    };
    // The fallback of -1 matches the value that the table uses for no mark.
    const auto readTime = [&](qint64 textMessageId) {
        return stored(textMessageId).properties().textMessageReadTimestamps().value(m_bob, -1);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = now();
        const auto response =
            handle<SetTextMessagesReadTimestampsResponse>(m_bob, SetTextMessagesReadTimestampsRequest(5, c.ids, c.times));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->error().errorText(), c.error);
        EXPECT_EQ(response->error().errorCode(), c.error.isEmpty() ? 0 : 1);
        for (auto [textMessageId, expected] : {std::pair(first, c.firstRead), std::pair(second, c.secondRead)}) {
            // The exact time is chosen by the handler, so it is held between the clock before the
            // request and the clock now.
            if (expected == 0) {
                EXPECT_GE(readTime(textMessageId), before);
                EXPECT_LE(readTime(textMessageId), now());
            } else {
                EXPECT_EQ(readTime(textMessageId), expected);
            }
        }
    }
    // The refused message must be untouched in storage too, not merely named in the answer.
    EXPECT_EQ(stored(elsewhere).properties().textMessageReadTimestamps().value(m_bob, -1), -1);
    const auto event = waitForMessage<TextMessageChangedEvent>(ann);
    ASSERT_NE(event, nullptr);
}

// Ann deletes her top level message, and Bob's reply below it goes as well. Each of the two needs
// its own event, or clients would keep showing the reply.
TEST_F(TextMessageRequestHandlersTest, ADeletionTakesTheDiscussionAlongAndIsAnnouncedToTheMembers)
{
    const LoggedInClient bob = loggedInClient(m_bob);
    const qint64 topLevel = create(m_ann, m_room);
    const qint64 discussion = create(m_bob, m_room, topLevel);
    const auto response = handle<DeleteTextMessageResponse>(m_ann, DeleteTextMessageRequest(11, topLevel));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error(), ResponseError());
    EXPECT_TRUE(stored(topLevel).isNull());
    EXPECT_TRUE(stored(discussion).isNull());
    // The two events may come apart from each other and among others, such as those of the
    // creations. All that Bob received is gone through again until both ids are there.
    ASSERT_TRUE(waitFor([&] {
        QList<qint64> deleted;
        for (const auto &message : received(bob)) {
            if (auto event = std::dynamic_pointer_cast<TextMessageDeletedEvent>(message))
                deleted.append(event->textMessageId());
        }
        return deleted.contains(topLevel) && deleted.contains(discussion);
    }));

    LogCapture log(QtCriticalMsg);
    // Deleting a message that is already gone is answered like a success, so a client may repeat
    // the request.
    EXPECT_EQ(handle<DeleteTextMessageResponse>(m_ann, DeleteTextMessageRequest(12, topLevel))->error(),
              ResponseError());
}

} // namespace
