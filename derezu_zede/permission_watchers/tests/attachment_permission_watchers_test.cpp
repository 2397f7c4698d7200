/*
 * Checks who may create, upload, download, rename, delete and move attachments by comparing the
 * watchers' answers with expected permissions. The fixture supplies users, rooms and messages, and
 * SetUp hangs one attachment on five of those messages. The table tests get each answer through
 * decide and hand it to check beside the expected one, whose explanation often tells which
 * condition refused. The last two tests hold watchers alive instead: one changes the data and
 * counts the changed signals, the other compares clones with their sources.
 */
#include "message_watchers_fixture.h"

#include "attachment_engine.h"
#include "attachment_permission_watchers.h"
#include "engine_text.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The fixture's rooms and messages with one attachment on each of top, reply, limitedTop, fresh and quietTop.
class AttachmentPermissionWatchersTest : public MessageWatchersFixture
{
protected:
    void SetUp() override
    {
        // Has to run first, because the inserts below need the message and room ids and the cache
        // of the base fixture.
        MessageWatchersFixture::SetUp();
        attTop = insertAttachmentOn(top, pub);
        attReply = insertAttachmentOn(reply, pub);
        attLimited = insertAttachmentOn(limitedTop, pub);
        attFresh = insertAttachmentOn(fresh, pub);
        // The only attachment outside pub. It serves the cases of a closed main thread and of
        // assignee, who belongs to pub but not to quiet.
        attQuiet = insertAttachmentOn(quietTop, quiet);
    }

    // Writes directly through the DAO and returns the new id. The room id is stored beside the
    // message id, so the caller must pass the room that the message really belongs to.
    qint64 insertAttachmentOn(qint64 textMessageId, qint64 roomId)
    {
        AttachmentDao *dao = m_cache->attachmentDao();
        const qint64 id = dao->nextAttachmentId();
        // Every attachment is stored with its upload still in progress. The download rows grant
        // access all the same, so they show that the download answer does not wait for a finished
        // upload.
        dao->insertAttachment(Attachment(id, textMessageId, roomId, AttachmentState::UploadFromClientToServerInProgress,
                                         QStringLiteral("file.txt"), 10, QByteArray(), AttachmentProperties(), 100,
                                         200));
        return id;
    }

    // The two ownership refusals differ in wording: this one is expected where the message is
    // judged, the next where an existing attachment is. Swapping them makes a row fail although
    // the denial itself is right.
    static Permission notOwnerOfMessage() { return deniedText("Requester is not the owner of this text message"); }
    static Permission notOwnerOfAttachment()
    {
        return deniedText("The requester user is not the owner of this attachment");
    }
    // Also the expected answer for a room that does not exist, since no membership can be found
    // there either.
    Permission notMember(qint64 userId, qint64 roomId) const
    {
        return denied(EngineText::userToRoomRelationNotFound(userId, roomId));
    }

    qint64 attTop = 0, attReply = 0, attLimited = 0, attFresh = 0, attQuiet = 0;
};

} // namespace

TEST_F(AttachmentPermissionWatchersTest, CreateAttachmentForExistingTextMessage)
{
    using W = CreateAttachmentForExistingTextMessagePermissionWatcher;
    // Expected when the author fails at editing the message. In limitedReply the user limited may
    // not edit, so this text appears; in limitedTop he may edit and only attaching is refused,
    // which gives a denial without text.
    const Permission mayNotUpdate = deniedText("Since there is no permission to update a text message, there is no "
                                               "permission to add an attachment to it.");
    check({
        {"author", decide<W>(top, author), granted()},
        {"author in a discussion", decide<W>(reply, author), granted()},
        {"other member", decide<W>(top, other), notOwnerOfMessage()},
        {"moderator", decide<W>(top, mod), granted()},
        {"administrator member", decide<W>(top, admin), granted()},
        {"suspended administrator", decide<W>(top, suspendedAdmin), notOwnerOfMessage()},
        {"outsider", decide<W>(top, outsider), notMember(outsider, pub)},
        {"administrator outside the room", decide<W>(top, outsiderAdmin), notMember(outsiderAdmin, pub)},
        {"author who may not edit in discussions", decide<W>(limitedReply, limited), mayNotUpdate},
        {"author who may edit but not attach", decide<W>(limitedTop, limited), denied()},
        {"author in a closed main thread", decide<W>(quietTop, author), mayNotUpdate},
        {"moderator of that room", decide<W>(quietTop, mod), granted()},
        {"unknown message", decide<W>(Unknown, author), denied(EngineText::textMessageNotFound(Unknown))},
        {"negative message id", decide<W>(-1, author), denied(EngineText::textMessageNotFound(-1))},
    });
}

TEST_F(AttachmentPermissionWatchersTest, CreateAttachmentWithNewTextMessage)
{
    using W = CreateAttachmentWithNewTextMessagePermissionWatcher;
    // The watcher can be built in two ways: from a room, a flag that is true for a discussion, and
    // the requester, or from a stored message and the requester. In quiet the flag alone turns the
    // author's denial into a grant. The user limited is granted here, while adding to his existing
    // limitedTop is refused in the test above.
    check({
        // A message about to be created, named by its room and thread.
        {"member, main thread", decide<W>(pub, false, other), granted()},
        {"member, discussion", decide<W>(pub, true, other), granted()},
        {"member who may send files but not attach", decide<W>(pub, false, limited), granted()},
        {"outsider", decide<W>(pub, false, outsider), notMember(outsider, pub)},
        {"administrator outside the room", decide<W>(pub, false, outsiderAdmin), notMember(outsiderAdmin, pub)},
        {"closed main thread", decide<W>(quiet, false, author), denied()},
        {"discussion of that room", decide<W>(quiet, true, author), granted()},
        {"unknown room", decide<W>(Unknown, false, author), notMember(author, Unknown)},
        {"negative room id", decide<W>(-4, true, author), notMember(author, -4)},

        // A stored message that still counts as new: only its author, moderators and administrators.
        {"author of the message", decide<W>(fresh, author), granted()},
        {"other member", decide<W>(fresh, other), notOwnerOfMessage()},
        {"moderator", decide<W>(fresh, mod), granted()},
        {"administrator member", decide<W>(fresh, admin), granted()},
        {"suspended administrator", decide<W>(fresh, suspendedAdmin), notOwnerOfMessage()},
        {"outsider", decide<W>(fresh, outsider), notMember(outsider, pub)},
        {"author in a closed main thread", decide<W>(quietTop, author), denied()},
        {"author in a discussion", decide<W>(reply, author), granted()},
        {"unknown message", decide<W>(Unknown, author), denied(EngineText::textMessageNotFound(Unknown))},
        {"negative message id", decide<W>(-2, author), denied(EngineText::textMessageNotFound(-2))},
    });
}

TEST_F(AttachmentPermissionWatchersTest, UploadAttachment)
{
    using W = UploadAttachmentPermissionWatcher;
    // A requester outside the room is told that the attachment was not found, whereas the download
    // watcher tells the same outsider that he has no membership. The two expectations are not
    // interchangeable.
    check({
        {"author of the message", decide<W>(attTop, author), granted()},
        {"author in a discussion", decide<W>(attReply, author), granted()},
        {"other member who may send files", decide<W>(attTop, other), notOwnerOfAttachment()},
        {"moderator", decide<W>(attTop, mod), granted()},
        {"administrator member", decide<W>(attTop, admin), granted()},
        {"suspended administrator", decide<W>(attTop, suspendedAdmin), notOwnerOfAttachment()},
        // Outside the room the attachment is as missing as an unknown one.
        {"outsider", decide<W>(attTop, outsider), denied(EngineText::attachmentNotFound(attTop))},
        {"administrator outside the room has no file rights there", decide<W>(attTop, outsiderAdmin),
         denied(EngineText::attachmentNotFound(attTop))},
        {"author who may send files but not attach", decide<W>(attLimited, limited), granted()},
        {"author in a closed main thread", decide<W>(attQuiet, author), denied()},
        {"moderator of that room", decide<W>(attQuiet, mod), granted()},
        {"unknown attachment", decide<W>(Unknown, author), denied(EngineText::attachmentNotFound(Unknown))},
        {"negative attachment id", decide<W>(-5, author), denied(EngineText::attachmentNotFound(-5))},
    });
}

TEST_F(AttachmentPermissionWatchersTest, DownloadAttachment)
{
    using W = DownloadAttachmentPermissionWatcher;
    // Takes one id or a list, and an empty list is granted even to an outsider because nothing in
    // it can refuse. In the list of attTop, Unknown and attQuiet, assignee passes the first and
    // fails at the second. The third would refuse him too, but with the membership text, so the
    // expected explanation pins the order.
    check({
        {"member", decide<W>(attTop, other), granted()},
        {"member, several", decide<W>(QList<qint64>{attTop, attReply, attFresh}, assignee), granted()},
        {"outsider", decide<W>(attTop, outsider), notMember(outsider, pub)},
        {"administrator outside the room", decide<W>(attTop, outsiderAdmin), notMember(outsiderAdmin, pub)},
        {"no ids", decide<W>(QList<qint64>(), outsider), granted()},
        {"the first refused id decides", decide<W>(QList<qint64>{attTop, Unknown, attQuiet}, assignee),
         denied(EngineText::attachmentNotFound(Unknown))},
        {"an attachment of another room", decide<W>(QList<qint64>{attTop, attQuiet}, assignee),
         notMember(assignee, quiet)},
        {"negative attachment id", decide<W>(-2, author), denied(EngineText::attachmentNotFound(-2))},
    });
}

TEST_F(AttachmentPermissionWatchersTest, RenameOrDeleteAttachment)
{
    using W = RenameOrDeleteAttachmentPermissionWatcher;
    // Membership is not required of an active administrator here: outsiderAdmin is granted, though
    // the creating, uploading and downloading tables refuse him for the same room.
    check({
        {"author", decide<W>(attTop, author), granted()},
        {"other member", decide<W>(attTop, other), notOwnerOfAttachment()},
        {"moderator", decide<W>(attReply, mod), granted()},
        {"administrator outside the room", decide<W>(attTop, outsiderAdmin), granted()},
        {"suspended administrator", decide<W>(attTop, suspendedAdmin), notOwnerOfAttachment()},
        {"author who may not attach", decide<W>(attLimited, limited), denied()},
        {"author in a closed main thread", decide<W>(attQuiet, author), denied()},
        {"unknown attachment", decide<W>(Unknown, mod), denied(EngineText::attachmentNotFound(Unknown))},
    });
}

TEST_F(AttachmentPermissionWatchersTest, MoveAttachmentToAnotherTextMessage)
{
    using W = MoveAttachmentToAnotherTextMessagePermissionWatcher;
    // Both ends count: owning attTop does not let the author move it into limitedTop, which is
    // another's message. All refusals are expected without explanation, even for unknown ids, so a
    // row does not tell which end refused.
    check({
        {"author into his own message", decide<W>(attTop, reply, author), granted()},
        {"moderator into any message", decide<W>(attTop, limitedTop, mod), granted()},
        {"author into another's message", decide<W>(attTop, limitedTop, author), denied()},
        {"other member", decide<W>(attTop, top, other), denied()},
        {"into a room the mover is not in", decide<W>(attTop, quietTop, assignee), denied()},
        {"unknown attachment", decide<W>(Unknown, reply, author), denied()},
        {"unknown message", decide<W>(attTop, Unknown, author), denied()},
    });
}

TEST_F(AttachmentPermissionWatchersTest, KeptWatchersFollowTheData)
{
    // All three watchers ask for the same plain member. Promoting him must turn two refusals into
    // grants and leave the third answer alone.
    DownloadAttachmentPermissionWatcher download(QList<qint64>{attTop, attReply}, other, m_engine);
    UploadAttachmentPermissionWatcher upload(attTop, other, m_engine);
    CreateAttachmentWithNewTextMessagePermissionWatcher attach(fresh, other, m_engine);
    QSignalSpy downloadChanged(&download, &PermissionWatcher::changed);
    QSignalSpy uploadChanged(&upload, &PermissionWatcher::changed);
    QSignalSpy attachChanged(&attach, &PermissionWatcher::changed);
    // Asserted rather than expected, because the signal counts below mean something only from this
    // starting point.
    ASSERT_TRUE(download.permission().isGranted());
    ASSERT_EQ(upload.permission(), notOwnerOfAttachment());
    ASSERT_EQ(attach.permission(), notOwnerOfMessage());

    setModerator(other, pub, true);
    EXPECT_EQ(uploadChanged.count(), 1);
    EXPECT_TRUE(upload.permission().isGranted());
    EXPECT_EQ(attachChanged.count(), 1);
    EXPECT_TRUE(attach.permission().isGranted());
    // The promotion does not alter the download answer, which was already a grant, so no signal
    // may come.
    EXPECT_EQ(downloadChanged.count(), 0);

    // Goes through the engine so that the kept watcher learns of it. attTop is still readable, but
    // one missing id is enough to refuse the whole list.
    m_engine->attachmentEngine()->deleteAttachmentByAttachmentId(attReply);
    EXPECT_EQ(downloadChanged.count(), 1);
    EXPECT_EQ(download.permission(), denied(EngineText::attachmentNotFound(attReply)));
}

TEST_F(AttachmentPermissionWatchersTest, CloneKeepsItsEntities)
{
    QObject parent;
    // The same class built in its two ways. A clone has to remember which one it came from, since
    // the message form refuses this requester and the room form grants him.
    CreateAttachmentWithNewTextMessagePermissionWatcher forMessage(fresh, other, m_engine);
    CreateAttachmentWithNewTextMessagePermissionWatcher forRoom(pub, false, other, m_engine);
    DownloadAttachmentPermissionWatcher download(QList<qint64>{attTop, attQuiet}, other, m_engine);
    MoveAttachmentToAnotherTextMessagePermissionWatcher move(attTop, reply, author, m_engine);
    // The casts give the braced list one common element type, without which the range could not be
    // deduced.
    for (PermissionWatcher *watcher :
         {static_cast<PermissionWatcher *>(&forMessage), static_cast<PermissionWatcher *>(&forRoom),
          static_cast<PermissionWatcher *>(&download), static_cast<PermissionWatcher *>(&move)}) {
        // The copy has two possible owners. The smart pointer deletes it first, at the end of each
        // pass, and a QObject then leaves its parent's child list, so the parent does not delete
        // it again.
        std::unique_ptr<PermissionWatcher> copy(watcher->clone(&parent));
        EXPECT_EQ(copy->parent(), &parent);
        EXPECT_EQ(copy->permission(), watcher->permission());
    }
    // Without this difference the equality checks in the loop would also pass for a clone that
    // mixed up the two forms.
    EXPECT_NE(forMessage.permission(), forRoom.permission());
}
