// End to end, against the real program: a user who walks the ids of messages, comments and attachments over the
// framed protocol to learn which exist in rooms he does not belong to. An id of such a room is refused exactly as
// an id that does not exist, by every request type that names a room, a message or an attachment, and no answer
// names the room that holds a message or an attachment.
#include "e2e_fixture.h"

#include "accept_call_request.h"
#include "accept_invite_request.h"
#include "add_user_to_public_room_request.h"
#include "add_user_to_public_rooms_request.h"
#include "append_attachment_chunk_request.h"
#include "append_attachment_chunk_response.h"
#include "attachment_checksum_calculation_progress_broadcast.h"
#include "attachment_chunk_request.h"
#include "attachment_file_info_request.h"
#include "attachment_id_to_last_modified_request.h"
#include "attachment_pages_request.h"
#include "attachment_thumbnail_request.h"
#include "attachments_request.h"
#include "clear_chat_history_request.h"
#include "clone_public_room_request.h"
#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "decline_invite_request.h"
#include "delete_attachment_request.h"
#include "delete_room_request.h"
#include "delete_text_message_request.h"
#include "end_call_request.h"
#include "key_frame_for_screen_sharing_required_request.h"
#include "latest_text_messages_in_room_request.h"
#include "move_attachment_to_another_text_message_request.h"
#include "notify_screen_sharing_finished_command.h"
#include "remote_user_input_event.h"
#include "remove_user_from_public_room_request.h"
#include "rename_attachment_request.h"
#include "rename_public_room_request.h"
#include "room_picture_request.h"
#include "rooms_by_room_ids_request.h"
#include "send_invite_request.h"
#include "send_nudge_request.h"
#include "send_screen_video_frame_request.h"
#include "server_error_event.h"
#include "set_attachment_file_checksum_request.h"
#include "set_attachment_thumbnail_request.h"
#include "set_auto_add_new_users_to_room_request.h"
#include "set_can_users_self_add_to_room_request.h"
#include "set_can_users_self_remove_from_room_request.h"
#include "set_issue_assignees_request.h"
#include "set_issue_status_request.h"
#include "set_issue_type_request.h"
#include "set_meeting_date_time_duration_request.h"
#include "set_personal_room_permissions_request.h"
#include "set_public_room_moderator_request.h"
#include "set_remote_control_enabled_request.h"
#include "set_room_archived_request.h"
#include "set_room_notifications_muted_request.h"
#include "set_room_picture_request.h"
#include "set_room_pinned_request.h"
#include "set_specific_room_permissions_request.h"
#include "set_text_message_priority_request.h"
#include "set_text_message_type_request.h"
#include "set_text_message_user_reaction_request.h"
#include "start_call_request.h"
#include "text_message_id_to_last_modified_request.h"
#include "text_message_pages_request.h"
#include "text_messages_in_room_request.h"
#include "typing_state_broadcast.h"
#include "update_attachment_state_request.h"
#include "update_text_message_request.h"

#include <QRegularExpression>

#include <functional>
#include <iostream>

using namespace client_server_protocol;

namespace {

// Sends the same message twice as bob, once with the id of something in a room he is not in and
// once with an id no one has, and compares the two answers as text. The ids are masked first,
// because they would be the one difference to expect. Messages with an answer go through refusal
// and one-way messages through heardBack, so both kinds end as a plain string. Each test first
// builds a closed room and a room of bob's own, stops if any part of that failed, and then walks a
// table of requests. Each ends with a counter-check that ordinary members are still served, or
// still told a real reason.
class E2eHostileUnseenIdsTest : public E2eTeamFixture
{
protected:
    // The error text of the answer to the request, or of the server error event that stands for an answer where
    // the request has no error form, with the id it asked about written as <id>; "no answer" when none came.
    static QString refusal(E2eClient &client, const Request &request, qint64 askedId)
    {
        // An accepted request gives an empty text, which the alice check at the end of the first
        // test relies on.
        QString text = client.refusalOf(request);
        // The word boundaries keep longer numbers whole: with 12 asked about, "message 12 of 120"
        // becomes "message <id> of 120". Without the masking, a refusal for a hidden id and one
        // for the missing id would differ by the number alone and could never compare equal.
        text.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(askedId)), QStringLiteral("<id>"));
        return text;
    }

    // What the sender hears back from a message that is answered only when it is refused: the server error
    // event's text with the id written as <id>, or "nothing" once a round trip shows that none came.
    static QString heardBack(E2eClient &client, const NetworkMessage &message, qint64 askedId)
    {
        // The list of server errors keeps growing over the life of the client, so the count has to
        // be taken before sending; only a longer list afterwards means that this message was
        // refused.
        const qsizetype errorsBefore = client.serverErrors().size();
        client.send(message);
        // A one-way message gives nothing to wait for, so the round trip serves as the wait: by
        // the time its answer is back, an error for the earlier message is expected to have
        // arrived as well.
        if (!client.roundTrip())
            return QStringLiteral("no round trip");
        const QStringList errors = client.serverErrors();
        // An unchanged count is reported as a word and not as an empty string, so silence can be
        // told apart from an error and from the empty text of an accepted request.
        if (errors.size() == errorsBefore)
            return QStringLiteral("nothing");
        // The newest error is at the end of the list; earlier entries may belong to previous rows
        // of the table.
        QString text = errors.last();
        return text.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(askedId)), QStringLiteral("<id>"));
    }

    static qint64 createTextMessage(E2eClient &author, qint64 roomId, qint64 parentId, const QString &text)
    {
        // A parentId of 0 makes a top-level message, and the id of an existing message makes a
        // comment under it.
        const auto created = author.call<CreateTextMessageResponse>(
            CreateTextMessageRequest(author.nextRequestId(), roomId, parentId, TextMessageType::Regular,
                                     TextMarkupType::TextPlain, text, QByteArray()));
        // No answer at all and an answer with an error code both become -1, so a caller needs just
        // one check, that the id is above 0.
        return created && created->error().errorCode() == 0 ? created->createdTextMessageId() : -1;
    }
};

TEST_F(E2eHostileUnseenIdsTest, IdsOfRoomsTheRequesterIsNotInAreRefusedAsMissingOnes)
{
    // A room of the administrator and alice, with a message, a comment on it and an attachment bob may not see;
    // and a room of bob's own, where he may write.
    const qint64 closedRoom = createPublicRoom(*m_admin, QStringLiteral("Behind closed doors"), {m_alice->userId()});
    // Bob needs a room he may write in, so that a comment sent there with a foreign parent id can
    // be refused only because of the parent, not because of the room.
    const qint64 bobsRoom = createPublicRoom(*m_admin, QStringLiteral("Open floor"), {m_bob->userId()});
    ASSERT_GT(closedRoom, 0);
    ASSERT_GT(bobsRoom, 0);
    // The set-up is checked with ASSERT, which ends the test at once: with an id of -1 the later
    // comparison would set one missing id against another and prove nothing.
    const qint64 topLevel = createTextMessage(*m_admin, closedRoom, 0, QStringLiteral("the plan"));
    ASSERT_GT(topLevel, 0);
    // A comment is a separate case from its parent message: its id is asked about on its own
    // below, both as a parent and as the target of a reaction.
    const qint64 comment = createTextMessage(*m_alice, closedRoom, topLevel, QStringLiteral("agreed"));
    ASSERT_GT(comment, 0);
    const auto attachment = m_admin->call<CreateAttachmentResponse>(
        CreateAttachmentRequest(m_admin->nextRequestId(), closedRoom, topLevel, QStringLiteral("plan.txt"), 10));
    // The answer may be absent or may carry a null attachment; both are ruled out before the id is
    // read from it.
    ASSERT_TRUE(attachment && !attachment->attachment().isNull());
    const qint64 attachmentId = attachment->attachment().attachmentId();
    // The test counts on no message or attachment having this id. It is far above what the few
    // objects created here would reach, and it serves as the missing id for every row.
    const qint64 missing = 900000000;

    E2eClient &bob = *m_bob;
    // Shared by the first two rows, which differ only in the id they hide. The id is passed twice,
    // as the parent of the new comment and as the number to mask in the answer.
    const auto commentUnder = [&](qint64 id) {
        return refusal(bob,
                       CreateTextMessageRequest(bob.nextRequestId(), bobsRoom, id, TextMessageType::Regular,
                                                TextMarkupType::TextPlain, QStringLiteral("me too"), QByteArray()),
                       id);
    };
    // Each row holds a label for the output, the id bob must not learn about, and a function that
    // asks about whichever id it is given. Using one function for both ids keeps everything but
    // the id and the request number the same, so a difference in the answers can come only from
    // how the id was treated.
    const struct {
        const char *label;
        qint64 hiddenId;
        std::function<QString(qint64 id)> ask;
    } doors[] = {
        {"a comment under a message of another room", topLevel, commentUnder},
        {"a comment under a comment of another room", comment, commentUnder},
        {"a reaction to a comment", comment,
         [&](qint64 id) {
             return refusal(bob, SetTextMessageUserReactionRequest(bob.nextRequestId(), id, QStringLiteral("+1")), id);
         }},
        {"an attachment's thumbnail", attachmentId,
         [&](qint64 id) {
             // The bytes are no real picture, and need not be: both ids get the same content, and
             // what counts is whether the answers match.
             return refusal(bob, SetAttachmentThumbnailRequest(bob.nextRequestId(), id, QByteArray("png")), id);
         }},
        {"an attachment's checksum", attachmentId,
         [&](qint64 id) {
             return refusal(bob, SetAttachmentFileChecksumRequest(bob.nextRequestId(), id, QByteArray(20, 'c')), id);
         }},
        {"an attachment's upload state", attachmentId,
         [&](qint64 id) {
             // Asks for a change of state, not for data, so the row covers an answer that could
             // otherwise differ through the current state of the existing attachment.
             return refusal(bob,
                            UpdateAttachmentStateRequest(bob.nextRequestId(), id,
                                                         AttachmentState::ChecksumCalculationOnClientSideInProgress),
                            id);
         }},
        {"an attachment's checksum progress", attachmentId,
         [&](qint64 id) { return heardBack(bob, AttachmentChecksumCalculationProgressBroadcast(id, 4096), id); }},
        {"a chunk of an attachment", attachmentId,
         [&](qint64 id) {
             return refusal(bob, AppendAttachmentChunkRequest(bob.nextRequestId(), id, 0, QByteArray("0123456789")),
                            id);
         }},
    };
    // Counts for the printed summary only; the expectations in the loop decide whether the test
    // passes.
    int alike = 0;
    for (const auto &door : doors) {
        SCOPED_TRACE(door.label);
        const QString hidden = door.ask(door.hiddenId);
        const QString absent = door.ask(missing);
        // Printed for matching answers too, so the log shows the actual wording that both ids
        // received.
        std::cout << "[ figures ] " << door.label << ": hidden \"" << hidden.toStdString() << "\" | missing \""
                  << absent.toStdString() << '"' << std::endl;
        // An empty text would mean that the request about a missing id was accepted. Together with
        // the equality below, this also shows that the hidden id was not accepted.
        EXPECT_FALSE(absent.isEmpty());
        // EXPECT and not ASSERT, so that one differing row does not keep the remaining rows from
        // being tried.
        EXPECT_EQ(hidden, absent);
        // Equality alone would not notice a field name that stands in both answers, so the hidden
        // one is also searched for it.
        EXPECT_FALSE(hidden.contains(QStringLiteral("roomId"))) << hidden.toStdString();
        if (hidden == absent)
            ++alike;
    }
    std::cout << "[ figures ] " << alike << " of " << std::size(doors) << " framed doors answer alike" << std::endl;

    // Without this part, a server that refused everybody would pass the whole table above.
    SCOPED_TRACE("alice, a member, still comments and reacts");
    // The same parent id that bob was refused with must still work for a member of the room.
    EXPECT_GT(createTextMessage(*m_alice, closedRoom, topLevel, QStringLiteral("and again")), 0);
    // An empty text stands for an accepted request, and a default QString compares equal to an
    // empty one.
    EXPECT_EQ(refusal(*m_alice,
                      SetTextMessageUserReactionRequest(m_alice->nextRequestId(), comment, QStringLiteral("+1")),
                      comment),
              QString());
}

// Every request type a logged-in client may send that names a room, a message or an attachment, asked by bob about
// one of a room he is not in and about a missing one of the same kind: the two answers are the same words.
TEST_F(E2eHostileUnseenIdsTest, EveryTypeThatNamesARoomMessageOrAttachmentRefusesAnOutsiderAsForAMissingId)
{
    const qint64 closedRoom = createPublicRoom(*m_admin, QStringLiteral("Strategy"), {m_alice->userId()});
    const qint64 bobsRoom = createPublicRoom(*m_admin, QStringLiteral("Canteen"), {m_bob->userId()});
    ASSERT_GT(closedRoom, 0);
    ASSERT_GT(bobsRoom, 0);
    // Messages are made on both sides: the hidden one is what bob asks about, while his own gives
    // a request that names two things one valid half.
    const qint64 hiddenMessage = createTextMessage(*m_admin, closedRoom, 0, QStringLiteral("the numbers"));
    const qint64 bobsMessage = createTextMessage(*m_bob, bobsRoom, 0, QStringLiteral("lunch?"));
    ASSERT_GT(hiddenMessage, 0);
    ASSERT_GT(bobsMessage, 0);
    // Gives -1 when there is no answer or the attachment in it is null, in the same way as
    // createTextMessage, so the checks below stay uniform.
    const auto attachmentIn = [](E2eClient &owner, qint64 roomId, qint64 textMessageId) -> qint64 {
        const auto created = owner.call<CreateAttachmentResponse>(
            CreateAttachmentRequest(owner.nextRequestId(), roomId, textMessageId, QStringLiteral("f.txt"), 10));
        return created && !created->attachment().isNull() ? created->attachment().attachmentId() : -1;
    };
    const qint64 hiddenAttachment = attachmentIn(*m_admin, closedRoom, hiddenMessage);
    // Used where a request names an attachment and a message together: moving bob's own attachment
    // to a hidden message leaves the message id as the only thing to object to.
    const qint64 bobsAttachment = attachmentIn(*m_bob, bobsRoom, bobsMessage);
    ASSERT_GT(hiddenAttachment, 0);
    ASSERT_GT(bobsAttachment, 0);
    // One number serves as the missing room, the missing message and the missing attachment, so
    // none of the three may ever have it.
    const qint64 missing = 900000000;
    // Alice is a member of the closed room, so requests that name her there describe a true state
    // of affairs, while for the missing room they cannot. An answer that depended on her
    // membership would show up as a difference.
    const qint64 alice = m_alice->userId();
    E2eClient &bob = *m_bob;
    const qint64 bobId = bob.userId();

    // The values index hiddenIdOf and kindNames below, as 0, 1 and 2. Reordering the list or
    // adding a kind means changing both arrays to match.
    enum Kind { Room, Message, Attachment };
    using Make = std::function<NetworkMessage *(quint32 requestId, qint64 id)>;
    // A row names the type it expects to build, which kind of id it takes, and a factory that
    // returns a newly allocated message the caller has to delete. Types that can name more than
    // one kind of thing have one row for each: CreateTextMessageRequest appears with the id as its
    // room and again with the id as its parent message.
    const struct {
        const char *type;
        Kind kind;
        Make make;
        // Answered only when refused (a broadcast or a command): what bob hears back.
        bool isUnanswered = false;
    } rows[] = {
        {"CreateTextMessageRequest", Room,
         [](quint32 r, qint64 id) {
             // The parent is 0, so the room is the only id in the request that can be objected to.
             return new CreateTextMessageRequest(r, id, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                                 QStringLiteral("hi"), QByteArray());
         }},
        {"CreateAttachmentRequest", Room,
         [](quint32 r, qint64 id) { return new CreateAttachmentRequest(r, id, -1, QStringLiteral("a.txt"), 10); }},
        {"TextMessagesInRoomRequest", Room,
         [](quint32 r, qint64 id) {
             // The room takes the asked id here and the message position stays 0; the row of the
             // same type among the message rows fills them the other way round, with bob's room
             // and the asked message.
             return new TextMessagesInRoomRequest(r, id, 0, 0, 20, TextMessagesInRoomRequest::Previous);
         }},
        {"LatestTextMessagesInRoomRequest", Room,
         [](quint32 r, qint64 id) { return new LatestTextMessagesInRoomRequest(r, id, 0, 20); }},
        {"TextMessagePagesRequest", Room, [](quint32 r, qint64 id) { return new TextMessagePagesRequest(r, id, 10); }},
        {"TextMessageIdToLastModifiedRequest", Room,
         [](quint32 r, qint64 id) { return new TextMessageIdToLastModifiedRequest(r, id, EntityIdRange(1, 1000)); }},
        {"AttachmentPagesRequest", Room, [](quint32 r, qint64 id) { return new AttachmentPagesRequest(r, id, 10); }},
        {"AttachmentIdToLastModifiedRequest", Room,
         [](quint32 r, qint64 id) { return new AttachmentIdToLastModifiedRequest(r, id, EntityIdRange(1, 1000)); }},
        {"RoomsByRoomIdsRequest", Room,
         [](quint32 r, qint64 id) { return new RoomsByRoomIdsRequest(r, FlatSet<qint64>{id}); }},
        {"DeleteRoomRequest", Room, [](quint32 r, qint64 id) { return new DeleteRoomRequest(r, id); }},
        {"RenamePublicRoomRequest", Room,
         [](quint32 r, qint64 id) { return new RenamePublicRoomRequest(r, id, QStringLiteral("Mine now")); }},
        {"SetSpecificRoomPermissionsRequest", Room,
         [](quint32 r, qint64 id) { return new SetSpecificRoomPermissionsRequest(r, id, RoomPermissions()); }},
        {"ClearChatHistoryRequest", Room,
         [](quint32 r, qint64 id) { return new ClearChatHistoryRequest(r, id, -1, TimeRange()); }},
        {"SetAutoAddNewUsersToRoomRequest", Room,
         [](quint32 r, qint64 id) { return new SetAutoAddNewUsersToRoomRequest(r, id, true); }},
        {"SetCanUsersSelfAddToRoomRequest", Room,
         [](quint32 r, qint64 id) { return new SetCanUsersSelfAddToRoomRequest(r, id, true); }},
        {"SetCanUsersSelfRemoveFromRoomRequest", Room,
         [](quint32 r, qint64 id) { return new SetCanUsersSelfRemoveFromRoomRequest(r, id, true); }},
        {"ClonePublicRoomRequest", Room,
         [](quint32 r, qint64 id) { return new ClonePublicRoomRequest(r, id, QStringLiteral("Copy")); }},
        {"SetRoomPictureRequest", Room,
         [](quint32 r, qint64 id) {
             return new SetRoomPictureRequest(r, id, QByteArray("png"), RoomPictureProperties());
         }},
        {"RoomPictureRequest", Room, [](quint32 r, qint64 id) { return new RoomPictureRequest(r, id, 0); }},
        {"AddUserToPublicRoomRequest", Room,
         [&](quint32 r, qint64 id) { return new AddUserToPublicRoomRequest(r, bobId, id); }},
        {"AddUserToPublicRoomsRequest", Room,
         [&](quint32 r, qint64 id) { return new AddUserToPublicRoomsRequest(r, bobId, FlatSet<qint64>{id}); }},
        {"RemoveUserFromPublicRoomRequest", Room,
         [&](quint32 r, qint64 id) { return new RemoveUserFromPublicRoomRequest(r, alice, id); }},
        {"SetPersonalRoomPermissionsRequest", Room,
         [&](quint32 r, qint64 id) { return new SetPersonalRoomPermissionsRequest(r, alice, id, RoomPermissions()); }},
        {"SetPublicRoomModeratorRequest", Room,
         [&](quint32 r, qint64 id) { return new SetPublicRoomModeratorRequest(r, id, bobId, true); }},
        {"SetRoomArchivedRequest", Room, [](quint32 r, qint64 id) { return new SetRoomArchivedRequest(r, id, true); }},
        {"SetRoomPinnedRequest", Room, [](quint32 r, qint64 id) { return new SetRoomPinnedRequest(r, id, true); }},
        {"SetRoomNotificationsMutedRequest", Room,
         [](quint32 r, qint64 id) { return new SetRoomNotificationsMutedRequest(r, id, true); }},
        {"StartCallRequest", Room,
         [&](quint32 r, qint64 id) { return new StartCallRequest(r, id, FlatSet<qint64>{alice}); }},
        {"AcceptCallRequest", Room, [&](quint32 r, qint64 id) { return new AcceptCallRequest(r, id, alice); }},
        {"EndCallRequest", Room,
         [&](quint32 r, qint64 id) { return new EndCallRequest(r, id, alice, CallEndReason::Unknown); }},
        {"SendNudgeRequest", Room,
         [&](quint32 r, qint64 id) { return new SendNudgeRequest(r, id, FlatSet<qint64>{alice}); }},
        {"SendScreenVideoFrameRequest", Room,
         [](quint32 r, qint64 id) { return new SendScreenVideoFrameRequest(r, id, QByteArray("frame")); }},
        {"KeyFrameForScreenSharingRequiredRequest", Room,
         [&](quint32 r, qint64 id) { return new KeyFrameForScreenSharingRequiredRequest(r, id, alice); }},
        {"SetRemoteControlEnabledRequest", Room,
         [&](quint32 r, qint64 id) { return new SetRemoteControlEnabledRequest(r, id, FlatSet<qint64>{alice}); }},
        {"SendInviteRequest", Room, [&](quint32 r, qint64 id) { return new SendInviteRequest(r, id, alice); }},
        {"AcceptInviteRequest", Room, [&](quint32 r, qint64 id) { return new AcceptInviteRequest(r, id, alice); }},
        {"DeclineInviteRequest", Room, [&](quint32 r, qint64 id) { return new DeclineInviteRequest(r, id, alice); }},
        {"TypingStateBroadcast", Room,
         [&](quint32, qint64 id) { return new TypingStateBroadcast(bobId, id, true, -1, -1); }, true},
        {"NotifyScreenSharingFinishedCommand", Room,
         [](quint32, qint64 id) { return new NotifyScreenSharingFinishedCommand(id); }, true},
        {"RemoteUserInputEvent", Room,
         [&](quint32, qint64 id) { return new RemoteUserInputEvent(id, bobId, alice, QByteArray("key")); }, true},

        {"CreateTextMessageRequest", Message,
         [&](quint32 r, qint64 id) {
             // From here on the rows ask about messages. Where the request also has a room field,
             // it gets bob's own room, so a refusal has to come from the message id and not from a
             // room he cannot enter.
             return new CreateTextMessageRequest(r, bobsRoom, id, TextMessageType::Regular, TextMarkupType::TextPlain,
                                                 QStringLiteral("me too"), QByteArray());
         }},
        {"CreateAttachmentRequest", Message,
         [&](quint32 r, qint64 id) {
             return new CreateAttachmentRequest(r, bobsRoom, id, QStringLiteral("a.txt"), 10);
         }},
        {"TextMessagesInRoomRequest", Message,
         [&](quint32 r, qint64 id) {
             return new TextMessagesInRoomRequest(r, bobsRoom, id, 0, 20, TextMessagesInRoomRequest::Previous);
         }},
        {"UpdateTextMessageRequest", Message,
         [](quint32 r, qint64 id) {
             // This request has no room field, so which room the message belongs to is known to
             // the server alone, and the answer must not pass it on.
             return new UpdateTextMessageRequest(r, id, TextMessageType::Regular, TextMarkupType::TextPlain,
                                                 QStringLiteral("edited"), QByteArray());
         }},
        {"DeleteTextMessageRequest", Message, [](quint32 r, qint64 id) { return new DeleteTextMessageRequest(r, id); }},
        {"SetTextMessageTypeRequest", Message,
         [](quint32 r, qint64 id) { return new SetTextMessageTypeRequest(r, id, TextMessageType::Issue); }},
        {"SetTextMessagePriorityRequest", Message,
         [](quint32 r, qint64 id) { return new SetTextMessagePriorityRequest(r, id, TextMessagePriority::Blocker); }},
        {"SetIssueTypeRequest", Message,
         [](quint32 r, qint64 id) { return new SetIssueTypeRequest(r, id, IssueType::MergeRequest); }},
        {"SetIssueStatusRequest", Message,
         [](quint32 r, qint64 id) { return new SetIssueStatusRequest(r, id, IssueStatus::Declined); }},
        {"SetIssueAssigneesRequest", Message,
         [](quint32 r, qint64 id) { return new SetIssueAssigneesRequest(r, id, FlatSet<qint64>()); }},
        {"SetMeetingDateTimeDurationRequest", Message,
         [](quint32 r, qint64 id) { return new SetMeetingDateTimeDurationRequest(r, id, DateTimeDuration(0, 0)); }},
        {"SetTextMessageUserReactionRequest", Message,
         [](quint32 r, qint64 id) { return new SetTextMessageUserReactionRequest(r, id, QStringLiteral("+1")); }},
        {"MoveAttachmentToAnotherTextMessageRequest", Message,
         [&](quint32 r, qint64 id) { return new MoveAttachmentToAnotherTextMessageRequest(r, bobsAttachment, id); }},

        {"DeleteAttachmentRequest", Attachment,
         [](quint32 r, qint64 id) { return new DeleteAttachmentRequest(r, id); }},
        {"RenameAttachmentRequest", Attachment,
         [](quint32 r, qint64 id) { return new RenameAttachmentRequest(r, id, QStringLiteral("b.txt")); }},
        {"MoveAttachmentToAnotherTextMessageRequest", Attachment,
         [&](quint32 r, qint64 id) { return new MoveAttachmentToAnotherTextMessageRequest(r, id, bobsMessage); }},
        {"UpdateAttachmentStateRequest", Attachment,
         [](quint32 r, qint64 id) {
             return new UpdateAttachmentStateRequest(r, id, AttachmentState::ChecksumCalculationOnClientSideInProgress);
         }},
        {"SetAttachmentFileChecksumRequest", Attachment,
         [](quint32 r, qint64 id) { return new SetAttachmentFileChecksumRequest(r, id, QByteArray(20, 'c')); }},
        {"AppendAttachmentChunkRequest", Attachment,
         [](quint32 r, qint64 id) { return new AppendAttachmentChunkRequest(r, id, 0, QByteArray("0123456789")); }},
        {"AttachmentChunkRequest", Attachment,
         [](quint32 r, qint64 id) { return new AttachmentChunkRequest(r, id, 0, 10); }},
        {"AttachmentThumbnailRequest", Attachment,
         [](quint32 r, qint64 id) { return new AttachmentThumbnailRequest(r, id); }},
        {"SetAttachmentThumbnailRequest", Attachment,
         [](quint32 r, qint64 id) { return new SetAttachmentThumbnailRequest(r, id, QByteArray("png")); }},
        {"AttachmentFileInfoRequest", Attachment,
         [](quint32 r, qint64 id) { return new AttachmentFileInfoRequest(r, id); }},
        {"AttachmentsRequest", Attachment,
         [](quint32 r, qint64 id) { return new AttachmentsRequest(r, FlatSet<qint64>{id}); }},
        {"AttachmentChecksumCalculationProgressBroadcast", Attachment,
         [](quint32, qint64 id) { return new AttachmentChecksumCalculationProgressBroadcast(id, 4096); }, true},
    };
    // In the order of Kind, so that a row about an attachment, with kind 2, picks
    // hiddenAttachment.
    const qint64 hiddenIdOf[] = {closedRoom, hiddenMessage, hiddenAttachment};
    const char *kindNames[] = {"room", "message", "attachment"};
    int alike = 0;
    // The rows run one after another against the same hidden objects, so the later ones rely on
    // the earlier being refused. If DeleteRoomRequest were accepted, its own comparison would
    // fail, and the rows after it would then be asking about a room that is gone.
    for (const auto &row : rows) {
        // The kind is part of the trace because a type name alone does not identify a row when the
        // type is listed for two kinds.
        SCOPED_TRACE(std::string(row.type) + " about a " + kindNames[row.kind]);
        // Builds a new message for each id, with its own request number; the factories of one-way
        // messages ignore that number.
        const auto ask = [&](qint64 id) {
            // Takes over the message from the factory and keeps it alive until the answer has been
            // read.
            const std::unique_ptr<NetworkMessage> message(row.make(bob.nextRequestId(), id));
            // Catches a row whose label and factory have drifted apart, which would leave the
            // named type untested. It has to be EXPECT, since ASSERT returns without a value and
            // cannot be used in a lambda that returns a QString.
            EXPECT_EQ(message->type().name(), QLatin1String(row.type));
            if (row.isUnanswered)
                return heardBack(bob, *message, id);
            // The cast is not checked at run time and takes isUnanswered at its word: a new row
            // that builds a broadcast or a command must set the flag, or a message that is no
            // Request would be used as one.
            return refusal(bob, static_cast<const Request &>(*message), id);
        };
        const QString hidden = ask(hiddenIdOf[row.kind]);
        const QString absent = ask(missing);
        // With this many rows, only the differing pairs are printed, unlike in the first test.
        if (hidden != absent)
            std::cout << "[ figures ] " << row.type << " about a " << kindNames[row.kind] << ": hidden \""
                      << hidden.toStdString() << "\" | missing \"" << absent.toStdString() << '"' << std::endl;
        // Being alike is the whole rule here: two empty texts, or "nothing" heard twice, also
        // count as the same answer.
        EXPECT_EQ(hidden, absent);
        // A message or an attachment is never told to be in a room; nor is the requester in any.
        if (row.kind != Room) {
            // Room rows are left out because the asker named the room himself, so a refusal may
            // mention that field.
            EXPECT_FALSE(hidden.contains(QStringLiteral("roomId"))) << hidden.toStdString();
        }
        // Checked for room rows as well: wording about a relation between user and room would
        // speak of membership instead of a missing id.
        EXPECT_FALSE(hidden.contains(QStringLiteral("UserToRoomRelation"))) << hidden.toStdString();
        if (hidden == absent)
            ++alike;
    }
    std::cout << "[ figures ] " << alike << " of " << std::size(rows)
              << " requests about another's room, message or attachment answer as for a missing id" << std::endl;
    // A dropped connection could make the answers equal for the wrong reason, for instance "no
    // round trip" for both ids, so the equal pairs count only if bob is still connected at the
    // end.
    EXPECT_TRUE(bob.isConnected());

    SCOPED_TRACE("inside his own room bob still reads why he is refused");
    // Written by the administrator in a room bob belongs to, so bob can see the message but is not
    // its author.
    const qint64 adminsMessage = createTextMessage(*m_admin, bobsRoom, 0, QStringLiteral("admin's note"));
    ASSERT_GT(adminsMessage, 0);
    // The same type of request as in the table, now about a message whose existence is no secret
    // to him.
    const QString ownRoom = refusal(bob, DeleteTextMessageRequest(bob.nextRequestId(), adminsMessage), adminsMessage);
    // A member is to get a reason other than a missing id; answering everything with "not found"
    // would satisfy the table but fail here.
    EXPECT_FALSE(ownRoom.contains(QStringLiteral("not found"))) << ownRoom.toStdString();
    // Needed beside the check above, since an accepted deletion gives an empty text, which does
    // not contain "not found" either.
    EXPECT_FALSE(ownRoom.isEmpty());
}

} // namespace
