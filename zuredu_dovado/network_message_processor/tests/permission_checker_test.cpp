/*
 * Judges tables of requests with the permission checker and compares both the verdict and its
 * wording with what a row expects. SetUp stores a small world of users, rooms, messages and one
 * attachment, and the rows refer to it through ids kept in the fixture. A row travels from the
 * helpers that build its message through checkAll and check to the checker, and no handler carries
 * the request out. The wording matters as much as the verdict, because two rules may both refuse
 * and only the explanation tells which one spoke. The last test instead sends requests over a
 * client connection and reads the refusal as the client receives it.
 */
#include "permission_checker.h"
#include "processor_fixture.h"

#include "engine_fixture.h"
#include "engine_text.h"
#include "log_capture.h"

#include "room.h"
#include "room_permissions.h"
#include "room_properties.h"
#include "user.h"
#include "user_to_room_relation.h"
#include "user_to_room_relation_properties.h"

#include "add_user_to_public_room_request.h"
#include "add_user_to_public_rooms_request.h"
#include "append_attachment_chunk_request.h"
#include "attachment_checksum_calculation_progress_broadcast.h"
#include "attachment_chunk_request.h"
#include "attachments_request.h"
#include "camera_snapshot_broadcast.h"
#include "clear_storage_cache_request.h"
#include "clone_public_room_request.h"
#include "create_attachment_request.h"
#include "create_private_room_request.h"
#include "create_text_message_request.h"
#include "end_call_request.h"
#include "handshake_request.h"
#include "is_user_name_available_request.h"
#include "login_response.h"
#include "presence_statuses_request.h"
#include "remote_user_input_event.h"
#include "rename_public_room_request.h"
#include "response_error.h"
#include "send_invite_request.h"
#include "server_error_event.h"
#include "set_attachment_thumbnail_request.h"
#include "set_issue_status_request.h"
#include "set_public_room_moderator_request.h"
#include "set_remote_control_enabled_request.h"
#include "set_text_message_type_request.h"
#include "set_text_message_user_reaction_request.h"
#include "set_user_admin_role_request.h"
#include "set_user_password_request.h"
#include "set_user_status_request.h"
#include "start_call_request.h"
#include "telemetry_snapshots_request.h"
#include "text_messages_in_room_request.h"
#include "typing_state_broadcast.h"
#include "udp_ping_request.h"
#include "update_text_message_request.h"
#include "user_session_infos_request.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <memory>

using namespace client_server_protocol;
using network_message_processor_impl::PermissionChecker;

namespace {

// A setting inside RoomPermissions, not a verdict; the verdicts expected of the checker are made
// by granted() and denied() further down.
constexpr PermissionState Denied = PermissionState::Denied;
// Stands in turn for a user, a room, a message and an attachment, so the rows using it hold only
// while no id of these kinds reaches 999999 in the test's storage.
constexpr qint64 Unknown = 999999;

// One public room, pub, with an administrator, two plain members, a moderator and "limited", a member who may not
// send files into the main thread nor create issues there, though he may attach files to his own messages; an
// outsider and a suspended administrator outside it. A second room, side, holds one old message of limited.
class PermissionCheckerTest : public EngineFixture
{
protected:
    // Order counts here: users and rooms come before the memberships that join their ids, and
    // memberOld before the attachment that refers to it. The outsider and the suspended
    // administrator get no membership, which the roomUnseen rows depend on.
    void SetUp() override
    {
        EngineFixture::SetUp();
        admin = insertUser(QStringLiteral("admin"), true).userId();
        member = insertUser(QStringLiteral("member")).userId();
        other = insertUser(QStringLiteral("other")).userId();
        mod = insertUser(QStringLiteral("mod")).userId();
        limited = insertUser(QStringLiteral("limited")).userId();
        outsider = insertUser(QStringLiteral("outsider")).userId();
        // Written through the DAO directly because this user needs the status Suspended together
        // with a set admin flag. Rows with this requester show that the flag alone gives no
        // administrator rights.
        suspendedAdmin = m_cache->userDao()->nextUserId();
        m_cache->userDao()->insertOrReplaceUser(User(suspendedAdmin, QStringLiteral("suspendedAdmin"),
                                                     QStringLiteral("hash"), UserStatus::Suspended, true,
                                                     UserProperties(), 100, 200));

        pub = insertRoom(QStringLiteral("pub")).roomId();
        side = insertRoom(QStringLiteral("side")).roomId();
        // The administrator joins as a plain member, with the moderator flag off, so a right he
        // has beyond other members comes from his role as administrator and not from the
        // membership.
        for (qint64 userId : {admin, member, other})
            addMemberWith(userId, pub, false);
        addMemberWith(mod, pub, true);
        // Just these two permissions are denied in person. Text into the main thread and files
        // into a discussion stay allowed, and later rows expect both to be granted.
        addMemberWith(
            limited, pub, false,
            RoomPermissions::Builder().canSendFilesIntoRoomInMainThread(Denied).canCreateIssues(Denied).build());
        // The denial of files is repeated in this room so that the row for attach(side, -1)
        // reveals its path: treated as a new message it would be refused without words, treated as
        // an existing one it is refused as message -1 not found.
        addMemberWith(limited, side, false,
                      RoomPermissions::Builder().canSendFilesIntoRoomInMainThread(Denied).build());

        // Read once, so that the ages below are measured from the same moment. With a limit of 15
        // s, the messages of 10 s and 20 s ago lie 5 s to either side of it; a test that took more
        // than about 5 s to reach its check would see the fresh ones turn old.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // A member's old message goes in before his fresh one, so the fresh one is his latest both
        // by time and by order of insertion. The row that attaches to member's latest message in
        // pub relies on this.
        memberOld = insertTextMessage(member, pub, 0, now - 20000).textMessageId();
        memberFresh = insertTextMessage(member, pub, 0, now - 10000).textMessageId();
        limitedOld = insertTextMessage(limited, pub, 0, now - 20000).textMessageId();
        limitedFresh = insertTextMessage(limited, pub, 0, now - 10000).textMessageId();
        // Created one second after the epoch, so it is far past the 15 s limit, and only its
        // missing text can make it count as still being written.
        limitedEmpty = insertTextMessage(limited, pub, 0, 1000, QString()).textMessageId();
        // Its age is negative, about -60 s, which is also less than 15 s. A rule that compared the
        // age with the upper limit alone would take it for new, and the row would fail.
        limitedFuture = insertTextMessage(limited, pub, 0, now + 60000).textMessageId();
        // Needs a room of its own: in pub the latest message of limited is the one dated in the
        // future, so his latest message could not be 20 s old there.
        limitedSideOld = insertTextMessage(limited, side, 0, now - 20000).textMessageId();
        AttachmentDao *attachments = m_cache->attachmentDao();
        attachment = attachments->nextAttachmentId();
        // No uploader is passed here. The owner follows from the message the attachment hangs on,
        // memberOld, which makes member the one user whom the upload, thumbnail and checksum rows
        // treat as its owner.
        attachments->insertAttachment(
            Attachment(attachment, memberOld, pub, AttachmentState::ReadyForDownloadFromServerToClient,
                       QStringLiteral("a.txt"), 10, QByteArray(), AttachmentProperties(), 100, 200));
    }

    // The moderator flag and the personal permissions are stored in one properties object built
    // afresh per call, so a membership that needs both must get them in the same call. Without the
    // last argument the member has no personal denials.
    void addMemberWith(qint64 userId, qint64 roomId, bool isModerator,
                       const RoomPermissions &personal = RoomPermissions())
    {
        UserToRoomRelationProperties properties;
        properties.setIsModerator(isModerator);
        properties.setPersonalRoomPermissions(personal);
        m_cache->userToRoomRelationDao()->insertOrReplaceUserToRoomRelation(
            UserToRoomRelation(userId, roomId, properties));
    }

    // A checker is built for this one message, so nothing it might remember carries over from one
    // row to the next. The requester is passed as a bare id and need not belong to a stored user;
    // one row passes Unknown.
    Permission check(qint64 requester, const NetworkMessage &message) const
    {
        return PermissionChecker(requester, engine()).checkPermission(message);
    }

    // The message is held by a shared pointer to the base class, so one list can mix request
    // types. It has to be copyable too, because a braced list copies its elements into the QList.
    struct Case {
        // Not owned: it points at a string literal and serves only to name the row in a failure
        // report.
        const char *name;
        qint64 requester;
        std::shared_ptr<NetworkMessage> message;
        Permission expected;
    };

    // Uses EXPECT and not ASSERT, so a failing row does not hide the results of the rows after it.
    void checkAll(const QList<Case> &cases) const
    {
        for (const Case &c : cases) {
            // Every row fails on the same two source lines, so without this trace a report would
            // not say which row it was. The trace ends with the loop pass.
            SCOPED_TRACE(c.name);
            const Permission actual = check(c.requester, *c.message);
            // Verdict and explanation are compared apart, so a report shows whether the decision
            // or just its wording changed. A refusal for the wrong reason still fails on the
            // second comparison.
            EXPECT_EQ(actual.isGranted(), c.expected.isGranted());
            EXPECT_EQ(actual.explanation(), c.expected.explanation());
        }
    }

    // Returns the base pointer that Case stores. Arguments are deduced, and a bare braced list
    // cannot be, which is why rows spell out FlatSet<qint64>({pub}) instead of {pub}.
    template <class Message, class... Args>
    static std::shared_ptr<NetworkMessage> make(Args &&...args)
    {
        return std::make_shared<Message>(std::forward<Args>(args)...);
    }

    // Only the room and the message vary; file name and size are the same throughout, so they
    // cannot explain a difference between rows. A message id of -1 asks for the requester's own
    // latest message in the room.
    static std::shared_ptr<NetworkMessage> attach(qint64 roomId, qint64 textMessageId)
    {
        return make<CreateAttachmentRequest>(1, roomId, textMessageId, QStringLiteral("a.txt"), 10);
    }
    // A parentId of 0 means the main thread, another value the message whose discussion is written
    // to. An empty text stands for a message made of files only. The author is not part of the
    // request; it is whoever check is given as requester.
    static std::shared_ptr<NetworkMessage> write(qint64 roomId, qint64 parentId, const QString &text,
                                                 const TextMessageType &type = TextMessageType::Regular)
    {
        return make<CreateTextMessageRequest>(1, roomId, parentId, type, TextMarkupType::TextPlain, text, QByteArray());
    }
    // The request carries no room, so the rule can learn the room and the owner only from the
    // stored message. The text is always changed, so a row that keeps the type still asks for a
    // real edit.
    static std::shared_ptr<NetworkMessage> update(qint64 textMessageId, const TextMessageType &type)
    {
        return make<UpdateTextMessageRequest>(1, textMessageId, type, TextMarkupType::TextPlain,
                                              QStringLiteral("changed"), QByteArray());
    }

    static Permission granted() { return Permission::granted(); }
    // Called without an argument it expects a refusal without words. A rule that begins to give a
    // reason then fails such a row, even though it still refuses.
    static Permission denied(const QString &explanation = QString()) { return Permission::denied(explanation); }
    // An outsider is refused anything about the public room as if it did not exist.
    Permission roomUnseen() const { return denied(EngineText::roomNotFound(pub)); }
    // Expected for members of the room who did not write the message; for an outsider the rows
    // expect roomUnseen() instead.
    static Permission notOwner() { return denied(QStringLiteral("Requester is not the owner of this text message")); }

    // Zero until SetUp has run. googletest builds a new fixture object for each test, so the ids
    // are set again every time, and roomUnseen(), which reads pub, is of use only after that.
    qint64 admin = 0, member = 0, other = 0, mod = 0, limited = 0, outsider = 0, suspendedAdmin = 0;
    qint64 pub = 0, side = 0;
    qint64 memberOld = 0, memberFresh = 0, limitedOld = 0, limitedFresh = 0, limitedEmpty = 0, limitedFuture = 0,
           limitedSideOld = 0;
    qint64 attachment = 0;
};

} // namespace

// Each kind of branch with the message fields it hands on: the rows would come out differently if a field went to
// the wrong argument (the moderator flag, the admin flag, the skipped target check, the list of ids).
TEST_F(PermissionCheckerTest, TypesAreJudgedByTheirWatcherWithTheMessageFields)
{
    // Many rows form pairs that differ in one field. With moderator true for member the request is
    // granted, with false it is refused as already not moderator, so a rule that dropped the flag
    // would fail one of the two. The set {attachment, Unknown} is refused for Unknown although the
    // other id names an attachment in the requester's room, so one bad id refuses the whole list.
    checkAll({
        {"granted without a watcher, even to an outsider", outsider, make<SendInviteRequest>(1, pub, member),
         granted()},
        {"presence statuses", outsider, make<PresenceStatusesRequest>(1, FlatSet<qint64>()), granted()},
        {"administrator action by the administrator", admin, make<ClearStorageCacheRequest>(1), granted()},
        {"administrator action by a member", member, make<ClearStorageCacheRequest>(1),
         denied(QStringLiteral("Admin rights required"))},
        {"administrator action by a suspended administrator", suspendedAdmin, make<ClearStorageCacheRequest>(1),
         denied(QStringLiteral("Admin rights required"))},
        {"upload by the author", member, make<AppendAttachmentChunkRequest>(1, attachment, 0, QByteArray("x")),
         granted()},
        {"upload by another member", other, make<AppendAttachmentChunkRequest>(1, attachment, 0, QByteArray("x")),
         denied(QStringLiteral("The requester user is not the owner of this attachment"))},
        {"download by a member", other, make<AttachmentChunkRequest>(1, attachment, 0, 10), granted()},
        {"download by an outsider", outsider, make<AttachmentChunkRequest>(1, attachment, 0, 10),
         denied(EngineText::attachmentNotFound(attachment))},
        {"a list with an unknown attachment", member,
         make<AttachmentsRequest>(1, FlatSet<qint64>({attachment, Unknown})),
         denied(EngineText::attachmentNotFound(Unknown))},
        {"typing by a member", member, make<TypingStateBroadcast>(member, pub, true, 0, 0), granted()},
        {"typing by an outsider", outsider, make<TypingStateBroadcast>(outsider, pub, true, 0, 0), roomUnseen()},
        {"room page by an outsider", outsider,
         make<TextMessagesInRoomRequest>(1, pub, 0, 0, 10, TextMessagesInRoomRequest::Previous), roomUnseen()},
        {"grant the admin role", admin, make<SetUserAdminRoleRequest>(1, member, true), granted()},
        {"take an admin role the user lacks", admin, make<SetUserAdminRoleRequest>(1, member, false),
         denied(QStringLiteral("The user already is not admin"))},
        {"suspend a member", admin, make<SetUserStatusRequest>(1, member, UserStatus::Suspended), granted()},
        {"suspend oneself", admin, make<SetUserStatusRequest>(1, admin, UserStatus::Suspended),
         denied(QStringLiteral("You can't set user status for yourself."))},
        {"another user's password", member, make<SetUserPasswordRequest>(1, other, QString(), QStringLiteral("n")),
         denied()},
        {"private room with oneself", member, make<CreatePrivateRoomRequest>(1, member),
         denied(QStringLiteral("Private chat with yourself"))},
        {"rename by a member", member, make<RenamePublicRoomRequest>(1, pub, QStringLiteral("x")),
         denied(QStringLiteral("Moderator or admin rights required"))},
        {"rename by the moderator", mod, make<RenamePublicRoomRequest>(1, pub, QStringLiteral("x")), granted()},
        {"clone an unknown room", mod, make<ClonePublicRoomRequest>(1, Unknown, QStringLiteral("x")),
         denied(EngineText::roomNotFound(Unknown))},
        {"make a member moderator", mod, make<SetPublicRoomModeratorRequest>(1, pub, member, true), granted()},
        {"unmake a plain member", mod, make<SetPublicRoomModeratorRequest>(1, pub, member, false),
         denied(QStringLiteral("The target user is already not moderator"))},
        {"add an outsider", mod, make<AddUserToPublicRoomRequest>(1, outsider, pub), granted()},
        {"add an unknown user", mod, make<AddUserToPublicRoomRequest>(1, Unknown, pub),
         denied(QStringLiteral("User is not exists"))},
        {"add a member to rooms", mod, make<AddUserToPublicRoomsRequest>(1, member, FlatSet<qint64>({pub})),
         denied(QStringLiteral("User is already in Room"))},
        {"add an unknown user to rooms", mod, make<AddUserToPublicRoomsRequest>(1, Unknown, FlatSet<qint64>({pub})),
         denied(QStringLiteral("User is not exists"))},
        {"turn a message into what it is", member,
         make<SetTextMessageTypeRequest>(1, memberOld, TextMessageType::Regular),
         denied(QStringLiteral("Text message is already has the same text message type"))},
        {"issue status of another member's plain message", other,
         make<SetIssueStatusRequest>(1, memberOld, IssueStatus::Done), denied(QStringLiteral("Issue expected"))},
        {"call into a room by a member", member, make<StartCallRequest>(1, pub, FlatSet<qint64>()), granted()},
        {"call into a room by an outsider", outsider, make<StartCallRequest>(1, pub, FlatSet<qint64>()),
         roomUnseen()},
    });
}

// A file names the message it belongs to; one written within the last 15 s, or one without text, is still being
// written, any other is an existing message with its own rules. limited may attach files to his own messages but
// not send files into the room, so the two rules answer him differently.
TEST_F(PermissionCheckerTest, AnAttachmentIsForANewMessageOrForAnExistingOne)
{
    // For limited the answer tells which rule applied: denied() is the rule for new messages,
    // granted() the one for existing messages. At 10 s his message is below 15 s and he is
    // refused; at 20 s it is not and he may attach. The outsider neither wrote memberFresh nor
    // belongs to pub, and is told of the room, so membership outranks ownership. With -1, member's
    // latest is memberFresh, hence new; someone who never wrote is also judged as writing a new
    // message.
    checkAll({
        {"own message of 10 s ago counts as new", limited, attach(pub, limitedFresh), denied()},
        {"own message of 20 s ago counts as existing", limited, attach(pub, limitedOld), granted()},
        {"own message without text counts as new however old", limited, attach(pub, limitedEmpty), denied()},
        {"a creation time in the future counts as existing", limited, attach(pub, limitedFuture), granted()},
        {"new message of a member who may send files", member, attach(pub, memberFresh), granted()},
        {"another member's message of 10 s ago", other, attach(pub, memberFresh), notOwner()},
        {"another member's message of 20 s ago", other, attach(pub, memberOld), notOwner()},
        {"the moderator on a fresh message", mod, attach(pub, memberFresh), granted()},
        {"an outsider on a fresh message", outsider, attach(pub, memberFresh), roomUnseen()},
        {"an unknown message", member, attach(pub, Unknown), denied(EngineText::textMessageNotFound(Unknown))},
        {"the latest own message, written 10 s ago", member, attach(pub, -1), granted()},
        {"the latest own message of one who never wrote", outsider, attach(pub, -1), roomUnseen()},
        // The existing message is then looked up by the id the request gave, which names none.
        {"the latest own message, written 20 s ago", limited, attach(side, -1),
         denied(EngineText::textMessageNotFound(-1))},
    });
}

TEST_F(PermissionCheckerTest, ANewTextMessageWithoutTextNeedsTheRightToSendFiles)
{
    // The first row shows that limited may write to the main thread, so the refusal of the second
    // is due to the empty text alone. The same empty text with limitedOld as parent is granted,
    // because his denial covers only the main thread. The issue row carries text, which leaves the
    // missing right to create issues as its sole ground.
    checkAll({
        {"text into the main thread", limited, write(pub, 0, QStringLiteral("hi")), granted()},
        {"files only into the main thread", limited, write(pub, 0, QString()), denied()},
        {"files only into a discussion", limited, write(pub, limitedOld, QString()), granted()},
        {"files only by a member who may", member, write(pub, 0, QString()), granted()},
        {"an issue without the right to create one", limited,
         write(pub, 0, QStringLiteral("hi"), TextMessageType::Issue), denied()},
        {"text by an outsider", outsider, write(pub, 0, QStringLiteral("hi")), roomUnseen()},
    });
}

TEST_F(PermissionCheckerTest, AnUpdateChangingTheTypeNeedsTheRightToCreateTheNewType)
{
    // The first two rows edit the same message and differ only in the new type, so the right to
    // create is asked for only when the type changes. The row of other keeps the type and is still
    // refused: ownership is required either way.
    checkAll({
        {"same type", limited, update(limitedOld, TextMessageType::Regular), granted()},
        {"into an issue without the right", limited, update(limitedOld, TextMessageType::Issue), denied()},
        {"into an issue with the right", member, update(memberOld, TextMessageType::Issue), granted()},
        {"another member's message", other, update(memberOld, TextMessageType::Regular), notOwner()},
        {"an unknown message", member, update(Unknown, TextMessageType::Regular),
         denied(EngineText::textMessageNotFound(Unknown))},
    });
}

TEST_F(PermissionCheckerTest, SessionsOfAnotherUserAreForActiveAdministratorsOnly)
{
    // Asking about oneself is settled by comparing the two ids, with no look at whether the user
    // is stored; that is why Unknown asking for Unknown is granted.
    checkAll({
        {"own sessions", member, make<UserSessionInfosRequest>(1, member), granted()},
        {"another user's, by a member", member, make<UserSessionInfosRequest>(1, other), denied()},
        {"another user's, by the administrator", admin, make<UserSessionInfosRequest>(1, member), granted()},
        {"another user's, by a suspended administrator", suspendedAdmin, make<UserSessionInfosRequest>(1, member),
         denied()},
        {"own sessions of a user that does not exist", Unknown, make<UserSessionInfosRequest>(1, Unknown), granted()},
    });
}

// The decisions that need the stored message, attachment or membership behind the request's ids. A missing
// message or attachment is let through: its handler answers that it is not there, in the words it always has.
TEST_F(PermissionCheckerTest, DecisionsOfTheirOwnLookBehindTheIds)
{
    // Snapshots and typing states must be refused in the same words when they name another sender.
    // The typing row uses pub, where member belongs, so the foreign user id is the only ground for
    // refusal.
    const QString notInOwnName = QStringLiteral("session->userId() != broadcast.userId()");
    const Permission notUploader = denied(QStringLiteral("The requester user is not the owner of this attachment"));
    // A reaction to Unknown is granted, while a thumbnail for Unknown is refused as not found. An
    // outsider reacting to memberOld gets the text of a missing message, so the answer does not
    // betray that it exists. Remote control for {member} needs membership, but the empty set,
    // which withdraws it, is granted even to an outsider. In remote input the second id is the
    // controller: member sending as other is refused without words, and the outsider sending as
    // himself is refused for the room.
    checkAll({
        {"a reaction by a member", other, make<SetTextMessageUserReactionRequest>(1, memberOld, QStringLiteral("+")),
         granted()},
        {"a reaction by an outsider, as to a missing message", outsider,
         make<SetTextMessageUserReactionRequest>(1, memberOld, QStringLiteral("+")),
         denied(EngineText::textMessageNotFound(memberOld))},
        {"a reaction to an unknown message", outsider,
         make<SetTextMessageUserReactionRequest>(1, Unknown, QStringLiteral("+")), granted()},
        {"a thumbnail by the uploader", member, make<SetAttachmentThumbnailRequest>(1, attachment, QByteArray("p")),
         granted()},
        {"a thumbnail by another member", other, make<SetAttachmentThumbnailRequest>(1, attachment, QByteArray("p")),
         notUploader},
        {"a thumbnail of an unknown attachment", other,
         make<SetAttachmentThumbnailRequest>(1, Unknown, QByteArray("p")),
         denied(EngineText::attachmentNotFound(Unknown))},
        {"checksum progress by another member", other,
         make<AttachmentChecksumCalculationProgressBroadcast>(attachment, 1), notUploader},
        {"the end of a call by a member", member, make<EndCallRequest>(1, pub, admin, CallEndReason::Ended), granted()},
        {"the end of a call by an outsider", outsider, make<EndCallRequest>(1, pub, admin, CallEndReason::Ended),
         roomUnseen()},
        {"remote control granted by an outsider", outsider,
         make<SetRemoteControlEnabledRequest>(1, pub, FlatSet<qint64>({member})), roomUnseen()},
        {"remote control withdrawn by an outsider", outsider,
         make<SetRemoteControlEnabledRequest>(1, pub, FlatSet<qint64>()), granted()},
        {"remote input of another controller", member, make<RemoteUserInputEvent>(pub, other, admin, QByteArray("k")),
         denied()},
        {"remote input of an outsider", outsider, make<RemoteUserInputEvent>(pub, outsider, admin, QByteArray("k")),
         roomUnseen()},
        {"a camera snapshot in one's own name", outsider, make<CameraSnapshotBroadcast>(outsider, QByteArray("p")),
         granted()},
        {"a camera snapshot in another's name", member, make<CameraSnapshotBroadcast>(other, QByteArray("p")),
         denied(notInOwnName)},
        {"typing in another's name", member, make<TypingStateBroadcast>(other, pub, true, 0, 0), denied(notInOwnName)},
    });
}

// A type served before login meets its handler whoever sends it; its row has no rule for the checker to apply.
TEST_F(PermissionCheckerTest, TypesServedBeforeLoginHaveNoRule)
{
    // Has to be created before the first check, since it can only catch warnings written while it
    // exists.
    LogCapture log(QtWarningMsg);
    const HandshakeRequest handshake(1, 21, HostPort(), {});
    // The administrator asks, so the refusal cannot come from a lack of rights. The expected text
    // contains the message's own toString(), hence the same object is used for the check and for
    // the comparison.
    EXPECT_EQ(check(admin, handshake),
              denied(QStringLiteral("PermissionManager: Unexpected NetworkMessage: ") + handshake.toString()));
    const IsUserNameAvailableRequest name(2, QStringLiteral("x"));
    EXPECT_EQ(check(admin, name),
              denied(QStringLiteral("PermissionManager: Unexpected NetworkMessage: ") + name.toString()));
    // The dispatch logs a denial once; the rule itself writes nothing.
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
}

TEST_F(PermissionCheckerTest, UdpPingsAndUnlistedMessagesAreRefused)
{
    LogCapture log(QtWarningMsg);
    // This refusal has a fixed text of its own, without the message's content, unlike the
    // unexpected types below.
    EXPECT_EQ(check(admin, UdpPingRequest(1)), denied(QStringLiteral("Unsupported Protocol")));
    // Looked at here as well as at the end, so a warning caused by the ping is not put down to the
    // later messages.
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();

    // A response is something the server sends, so no rule for requests fits it, and it falls to
    // the same answer as a type without a rule.
    const LoginResponse response(7, ResponseError(QStringLiteral("x")));
    const QString unexpected = QStringLiteral("Unexpected NetworkMessage: ") + response.toString();
    EXPECT_EQ(check(admin, response), denied(QStringLiteral("PermissionManager: ") + unexpected));

    // Being a request is not enough: this type is refused as unexpected too, even for the
    // administrator.
    const TelemetrySnapshotsRequest telemetry(3, 10);
    EXPECT_EQ(check(admin, telemetry),
              denied(QStringLiteral("PermissionManager: Unexpected NetworkMessage: ") + telemetry.toString()));
    // The rule writes nothing: the dispatch logs the denial once, through the requester's line limiter.
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
}

namespace {

using PermissionCheckerProcessorTest = ProcessorFixture;

} // namespace

// The decision reaches the client as the error of the request's own response.
TEST_F(PermissionCheckerProcessorTest, ADenialCarriesTheWatchersExplanation)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    // The user must be stored before this call, which opens a session for that id. It also sets a
    // protocol version on the connection; without one the error event awaited below would not be
    // delivered.
    const LoggedInClient client = loggedInClient(ann);

    // This type has no error response of its own: an error event carries the denial.
    client.client->send(ClearStorageCacheRequest(4));
    const auto event = waitForMessage<ServerErrorEvent>(client);
    // ASSERT ends the test here when no event came, before the null pointer would be used on the
    // next line.
    ASSERT_NE(event, nullptr);
    // On its way to the client the checker's "Admin rights required" gains the prefix "Permission
    // denied: " and a closing full stop.
    EXPECT_EQ(event->explanation(), QStringLiteral("Permission denied: Admin rights required."));

    // Pings have a response type that can carry an error, so the refusal arrives there and not as
    // an event. The call matches by type and by request id 5, so the answer to the earlier request
    // cannot be taken for this one.
    const auto ping = call<UdpPingResponse>(client, UdpPingRequest(5));
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(ping->error().errorCode(), 1);
    EXPECT_EQ(ping->error().errorText(), QStringLiteral("Permission denied: Unsupported Protocol."));
}
