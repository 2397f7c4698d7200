/*
 * Checks the decisions of the text message watchers, mostly as tables in which a row names a
 * watcher, a message or room and a requester, and gives the exact Permission expected. Because a
 * denial is compared together with its explanation, the rows also fix the order of the checks
 * inside a watcher: an earlier check answers with a different text from a later one. The last two
 * tests work on watcher objects directly. One changes the data beneath them and counts their
 * changed signals, the other compares clones with the watchers they came from.
 */
#include "message_watchers_fixture.h"

#include "engine_text.h"
#include "text_message_engine.h"
#include "text_message_permission_watchers.h"
#include "user_to_room_relation_engine.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

class TextMessagePermissionWatchersTest : public MessageWatchersFixture
{
protected:
    // The refusal for somebody who is neither the author nor a moderator or active administrator.
    // An author whom the room's rules stop gets the plain denied() without a text, so the two must
    // not be swapped in a row.
    static Permission notOwner() { return deniedText("Requester is not the owner of this text message"); }
};

constexpr TextMessageType Regular = TextMessageType::Regular;
constexpr TextMessageType Issue = TextMessageType::Issue;
constexpr TextMessageType Meeting = TextMessageType::Meeting;

} // namespace

TEST_F(TextMessagePermissionWatchersTest, CreateTextMessage)
{
    using W = CreateTextMessagePermissionWatcher;
    // The meeting check refuses a discussion before it reads any permission, so this text comes
    // back for an administrator and even for a room that does not exist.
    const Permission inDiscussion = deniedText("Creating meetings in discussion is forbidden");
    // Creating has no shortcut by role: the requester's effective permissions in the room decide,
    // so an administrator outside the room is refused here although he may edit messages there. An
    // issue or a meeting must pass two rights, first the one to create that type and then the one
    // to send in the thread. Both refuse without a text, so the rows for limited and for the quiet
    // room expect the same plain denial.
    check({
        {"member, main thread", decide<W>(pub, false, author), granted()},
        {"member, discussion", decide<W>(pub, true, other), granted()},
        {"typing notice form is Regular", decide<W>(pub, false, Regular, other), granted()},
        {"administrator member", decide<W>(pub, false, admin), granted()},
        {"suspended administrator", decide<W>(pub, false, suspendedAdmin), denied()},
        {"outsider", decide<W>(pub, false, outsider), denied()},
        {"administrator outside the room", decide<W>(pub, false, outsiderAdmin), denied()},
        {"unknown room", decide<W>(Unknown, false, author), denied()},
        {"negative room id", decide<W>(-7, false, author), denied()},
        {"unknown requester", decide<W>(pub, false, Unknown), denied()},
        {"room denies the main thread", decide<W>(quiet, false, author), denied()},
        {"room denies only the main thread", decide<W>(quiet, true, author), granted()},
        {"moderator bound by the basic set only", decide<W>(quiet, false, mod), granted()},
        {"issue", decide<W>(pub, false, Issue, author), granted()},
        {"issue without the right to create issues", decide<W>(pub, false, Issue, limited), denied()},
        {"issue where the main thread is closed", decide<W>(quiet, false, Issue, author), denied()},
        {"meeting", decide<W>(pub, false, Meeting, author), granted()},
        {"meeting in a discussion", decide<W>(pub, true, Meeting, author), inDiscussion},
        {"meeting in a discussion, administrator", decide<W>(pub, true, Meeting, admin), inDiscussion},
        {"meeting in a discussion of an unknown room", decide<W>(Unknown, true, Meeting, author), inDiscussion},
    });
}

TEST_F(TextMessagePermissionWatchersTest, CreateIssuesAndMeetings)
{
    // The create and update watchers call the same static decide methods as these two, so a row
    // that fails here points to a fault that message creation shares. The moderator is refused a
    // meeting in a discussion by the thread alone, whatever rights he holds.
    check({
        {"issues, member", decide<CreateIssuesPermissionWatcher>(pub, other), granted()},
        {"issues, personal denial", decide<CreateIssuesPermissionWatcher>(pub, limited), denied()},
        {"issues, outsider", decide<CreateIssuesPermissionWatcher>(pub, outsider), denied()},
        {"meetings, member", decide<CreateMeetingsPermissionWatcher>(pub, false, other), granted()},
        {"meetings, closed main thread", decide<CreateMeetingsPermissionWatcher>(quiet, false, other), denied()},
        {"meetings, discussion", decide<CreateMeetingsPermissionWatcher>(pub, true, mod),
         deniedText("Creating meetings in discussion is forbidden")},
    });
}

TEST_F(TextMessagePermissionWatchersTest, UpdateTextMessage)
{
    using W = UpdateTextMessagePermissionWatcher;
    const Permission sameType = deniedText("Text message is already has the same text message type");
    // The rows without a type ask only the edit rules. Both messages of limited are his own and
    // differ in their thread, which shows that discussions and the main thread are ruled
    // separately. With a type, the same type is refused first, then the right to create the new
    // type is asked, then the edit rules. That is why outsiderAdmin may edit top but may not turn
    // it into an issue.
    check({
        {"author", decide<W>(top, author), granted()},
        {"author in a discussion", decide<W>(reply, author), granted()},
        {"other member", decide<W>(top, other), notOwner()},
        {"moderator", decide<W>(top, mod), granted()},
        {"administrator member", decide<W>(top, admin), granted()},
        {"administrator outside the room", decide<W>(top, outsiderAdmin), granted()},
        {"suspended administrator", decide<W>(top, suspendedAdmin), notOwner()},
        {"outsider", decide<W>(top, outsider), notOwner()},
        {"author may not edit in discussions", decide<W>(limitedReply, limited), denied()},
        {"but still in the main thread", decide<W>(limitedTop, limited), granted()},
        {"author of a room that closed its main thread", decide<W>(quietTop, author), denied()},
        {"moderator of that room", decide<W>(quietTop, mod), granted()},
        {"unknown message", decide<W>(Unknown, author), denied(EngineText::textMessageNotFound(Unknown))},
        {"negative message id", decide<W>(-3, author), denied(EngineText::textMessageNotFound(-3))},

        {"type change to the same type", decide<W>(top, Regular, author), sameType},
        {"same type, even for an administrator", decide<W>(issue, Issue, admin), sameType},
        {"author makes an issue", decide<W>(top, Issue, author), granted()},
        {"author makes a meeting", decide<W>(top, Meeting, author), granted()},
        {"issue back to regular", decide<W>(issue, Regular, author), granted()},
        // The right to create the new type is asked before ownership.
        {"issue without the right to create issues", decide<W>(limitedTop, Issue, limited), denied()},
        {"issue in a closed main thread, not the owner", decide<W>(quietTop, Issue, other), denied()},
        {"meeting in a discussion, moderator", decide<W>(reply, Meeting, mod),
         deniedText("Creating meetings in discussion is forbidden")},
        {"issue by an administrator outside the room", decide<W>(top, Issue, outsiderAdmin), denied()},
        {"issue by another member", decide<W>(top, Issue, other), notOwner()},
        {"type change of an unknown message", decide<W>(Unknown, Issue, author),
         denied(EngineText::textMessageNotFound(Unknown))},
    });
}

TEST_F(TextMessagePermissionWatchersTest, DeleteTextMessage)
{
    using W = DeleteTextMessagePermissionWatcher;
    // Deleting follows the same rules as a plain edit, so these results mirror the rows of the
    // update test. A negative id takes the path of any missing message, and its text carries the
    // id that was asked for.
    check({
        {"author", decide<W>(top, author), granted()},
        {"other member", decide<W>(top, other), notOwner()},
        {"moderator", decide<W>(reply, mod), granted()},
        {"administrator outside the room", decide<W>(reply, outsiderAdmin), granted()},
        {"suspended administrator", decide<W>(reply, suspendedAdmin), notOwner()},
        {"author may not delete in discussions", decide<W>(limitedReply, limited), denied()},
        {"but still in the main thread", decide<W>(limitedTop, limited), granted()},
        {"unknown message", decide<W>(Unknown, author), denied(EngineText::textMessageNotFound(Unknown))},
        {"negative message id", decide<W>(-1, mod), denied(EngineText::textMessageNotFound(-1))},
    });
}

TEST_F(TextMessagePermissionWatchersTest, SetIssueProperty)
{
    using W = SetIssuePropertyPermissionWatcher;
    // Existence of the message, existence of the requester and membership are asked in that order,
    // before any grant. So an administrator outside the room is refused here, though he may edit
    // the message itself. The author of quietIssue can no longer edit it, yet passes because he
    // wrote the issue. A moderator passes on a regular message, because the right to edit is asked
    // before the type.
    check({
        {"unknown message", decide<W>(Unknown, author), denied(EngineText::textMessageNotFound(Unknown))},
        {"unknown requester", decide<W>(issue, Unknown), denied(EngineText::userNotFound(Unknown))},
        {"outsider", decide<W>(issue, outsider), denied(EngineText::userToRoomRelationNotFound(outsider, pub))},
        {"administrator outside the room", decide<W>(issue, outsiderAdmin),
         denied(EngineText::userToRoomRelationNotFound(outsiderAdmin, pub))},
        {"author", decide<W>(issue, author), granted()},
        {"moderator", decide<W>(issue, mod), granted()},
        {"assignee", decide<W>(issue, assignee), granted()},
        {"unrelated member of a room that lets him", decide<W>(issue, other), granted()},
        {"unrelated member personally denied", decide<W>(issue, limited), denied()},
        {"unrelated member where the room denies it", decide<W>(quietIssue, other), denied()},
        {"author of an issue he may no longer edit", decide<W>(quietIssue, author), granted()},
        {"regular message of another member", decide<W>(top, other), deniedText("Issue expected")},
        {"regular message, moderator", decide<W>(top, mod), granted()},
    });
}

// A kept watcher decides again when the data beneath it changes, and signals only real changes.
TEST_F(TextMessagePermissionWatchersTest, KeptWatchersFollowTheData)
{
    // The three watchers hang on different data: update on the role of other, deletion on the
    // author's rights in the room, and create on the right to create issues. Each step below can
    // therefore move one of them and check that another stays silent.
    UpdateTextMessagePermissionWatcher update(top, other, m_engine);
    DeleteTextMessagePermissionWatcher deletion(top, author, m_engine);
    CreateTextMessagePermissionWatcher create(pub, false, Issue, author, m_engine);
    // The spies are attached after the constructors have taken the first decision, so the counts
    // start at 0 and cover later changes only.
    QSignalSpy updateChanged(&update, &PermissionWatcher::changed);
    QSignalSpy deletionChanged(&deletion, &PermissionWatcher::changed);
    QSignalSpy createChanged(&create, &PermissionWatcher::changed);
    ASSERT_EQ(update.permission(), notOwner());
    ASSERT_TRUE(deletion.permission().isGranted());

    // The user other did not write top, so only the moderator role can turn the ownership denial
    // into a grant.
    setModerator(other, pub, true);
    EXPECT_EQ(updateChanged.count(), 1);
    EXPECT_TRUE(update.permission().isGranted());
    EXPECT_EQ(deletionChanged.count(), 0);
    EXPECT_EQ(createChanged.count(), 0);

    restrictRoom(pub, RoomPermissions::Builder().canCreateIssues(PermissionState::Denied).build());
    EXPECT_EQ(createChanged.count(), 1);
    EXPECT_EQ(create.permission(), denied());
    EXPECT_EQ(deletionChanged.count(), 0);

    // An author who leaves the room may no longer delete his messages there.
    EXPECT_FALSE(
        m_engine->userToRoomRelationEngine()->deleteUserToRoomRelationByUserIdAndRoomId(author, pub).isRefused());
    // He is still the author of the message, so the refusal is the plain one and not the text
    // about ownership.
    EXPECT_EQ(deletionChanged.count(), 1);
    EXPECT_EQ(deletion.permission(), denied());

    // A deleted message changes the explanation, which counts as a change.
    m_engine->textMessageEngine()->deleteTextMessageByTextMessageId(top);
    // The watcher keeps only the message id and looks the message up again for each decision, so
    // it now finds none.
    EXPECT_EQ(deletionChanged.count(), 2);
    EXPECT_EQ(deletion.permission(), denied(EngineText::textMessageNotFound(top)));
}

TEST_F(TextMessagePermissionWatchersTest, CloneKeepsTheTypeChange)
{
    // Declared before the copies, so it outlives them. Each copy is deleted by its unique_ptr at
    // the end of a pass, and a QObject leaves its parent's list when it is destroyed, so the
    // parent does not delete it a second time.
    QObject parent;
    UpdateTextMessagePermissionWatcher typeChange(top, Regular, author, m_engine);
    UpdateTextMessagePermissionWatcher plain(top, author, m_engine);
    CreateTextMessagePermissionWatcher meeting(pub, true, Meeting, author, m_engine);
    // The casts give the braced list a single element type; from three different pointer types
    // none could be deduced.
    for (PermissionWatcher *watcher :
         {static_cast<PermissionWatcher *>(&typeChange), static_cast<PermissionWatcher *>(&plain),
          static_cast<PermissionWatcher *>(&meeting)}) {
        std::unique_ptr<PermissionWatcher> copy(watcher->clone(&parent));
        EXPECT_EQ(copy->parent(), &parent);
        // A clone that lost its type change would be granted here, as plain is, while typeChange
        // is refused because top is already Regular. In the same way, a meeting clone that lost
        // its discussion flag would no longer be refused.
        EXPECT_EQ(copy->permission(), watcher->permission());
    }
    // Guards the loop above: if both watchers decided alike, it could not notice a clone that had
    // dropped the type change.
    EXPECT_NE(typeChange.permission(), plain.permission());
}
