// End to end: text messages between the members of a room — sent, edited, reacted to, read, answered in a thread
// and deleted, each change reaching the other members' clients — and a room's messages paged and synchronised.
#include "e2e_fixture.h"

#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "delete_text_message_request.h"
#include "latest_text_messages_in_room_request.h"
#include "latest_text_messages_in_room_response.h"
#include "set_issue_assignees_request.h"
#include "set_issue_status_request.h"
#include "set_meeting_date_time_duration_request.h"
#include "set_text_message_user_reaction_request.h"
#include "set_text_messages_read_timestamps_request.h"
#include "text_message_changed_event.h"
#include "text_message_created_event.h"
#include "text_message_deleted_event.h"
#include "text_message_pages_request.h"
#include "text_message_pages_response.h"
#include "text_messages_in_room_request.h"
#include "text_messages_in_room_response.h"
#include "update_text_message_request.h"
#include "update_text_message_response.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

using namespace client_server_protocol;

namespace {

// Clients of bob, alice and the administrator act on messages in shared rooms, and the tests check
// both the answer to the one who asked and the event that reaches the others. Each test starts in
// the room that SetUp() leaves in m_room; send() yields a message id, and the later requests,
// waits and page boundaries are built on that id. A change is taken as delivered only when
// waitForChange() finds an event whose message shows the new state, because an answer without
// error speaks for the sender alone. Refusals are checked as carefully as successes: by -1 from
// send(), by an empty list, or by an error event with no answer.
constexpr qint64 kAboveEveryId = std::numeric_limits<qint64>::max();

// bob and alice in one room with the administrator, who made it.
class E2eTextMessagesTest : public E2eTeamFixture
{
protected:
    // The order matters: the clients must exist before the administrator can make the room and
    // before the user ids of bob and alice can be read. A fatal failure in here keeps the test
    // body from running, so the tests may use m_room without checking it again.
    void SetUp() override
    {
        E2eTeamFixture::SetUp();
        // A failed ASSERT in the base SetUp() returns from that function only. Without this check
        // the code would go on to dereference clients that may not have been made.
        if (HasFatalFailure())
            return;
        m_room = createPublicRoom(*m_admin, QStringLiteral("Team"), {m_bob->userId(), m_alice->userId()});
        ASSERT_GT(m_room, 0);
    }

    // The id of the message the client created in the room; -1 when refused.
    static qint64 send(E2eClient &client, qint64 roomId, const QString &text, qint64 parentId = 0,
                       QString *errorText = nullptr, TextMessageType type = TextMessageType::Regular)
    {
        // A parentId of 0 puts the message at the top level of the room; any other value hangs it
        // in the thread of that message. Every message goes out as plain text with an empty last
        // argument.
        const auto response = client.call<CreateTextMessageResponse>(CreateTextMessageRequest(
            client.nextRequestId(), roomId, parentId, type, TextMarkupType::TextPlain, text, QByteArray()));
        // No answer gives -1 just as a refusal does, but leaves errorText untouched. A caller that
        // must tell the two apart passes errorText and checks that it was filled.
        if (!response)
            return -1;
        if (errorText)
            *errorText = response->error().errorText();
        return response->error().errorCode() == 0 ? response->createdTextMessageId() : -1;
    }

    // The message as the client last heard of it in a change event, waiting until the condition holds.
    static std::shared_ptr<TextMessageChangedEvent> waitForChange(E2eClient &client, qint64 textMessageId,
                                                                  const std::function<bool(const TextMessage &)> &holds)
    {
        // The id is compared first, so changes of other messages are passed over, and so are
        // earlier changes of the same message for which the condition does not hold yet. The
        // result is null when no such event comes, which is why callers can put it straight into
        // EXPECT_TRUE.
        return client.waitForEvent<TextMessageChangedEvent>([&](const TextMessageChangedEvent &event) {
            return event.textMessage().textMessageId() == textMessageId && holds(event.textMessage());
        });
    }

    // The value -1 can't be taken for a room, since SetUp() accepts only ids above zero.
    qint64 m_room = -1;
};

TEST_F(E2eTextMessagesTest, EveryChangeOfAMessageReachesTheOtherMembers)
{
    const qint64 id = send(*m_alice, m_room, QStringLiteral("Lunch at noon?"));
    ASSERT_GT(id, 0);
    // The author is in the list too: alice's own client must hear of her message by event, besides
    // the answer that gave her the id.
    for (E2eClient *member : {m_bob.get(), m_admin.get(), m_alice.get()}) {
        const auto created = member->waitForEvent<TextMessageCreatedEvent>(
            [&](const TextMessageCreatedEvent &event) { return event.textMessage().textMessageId() == id; });
        ASSERT_TRUE(created);
        EXPECT_EQ(created->textMessage().text(), QStringLiteral("Lunch at noon?"));
        EXPECT_EQ(created->textMessage().userId(), m_alice->userId());
        EXPECT_EQ(created->textMessage().roomId(), m_room);
    }

    SCOPED_TRACE("edited by its author");
    // The request carries the type and the markup again along with the text, so an edit that
    // should change only the words has to repeat the values the message was sent with.
    const auto updated = m_alice->call<UpdateTextMessageResponse>(
        UpdateTextMessageRequest(m_alice->nextRequestId(), id, TextMessageType::Regular, TextMarkupType::TextPlain,
                                 QStringLiteral("Lunch at one?"), QByteArray()));
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->error().errorCode(), 0) << updated->error().errorText().toStdString();
    EXPECT_TRUE(waitForChange(
        *m_bob, id, [](const TextMessage &message) { return message.text() == QStringLiteral("Lunch at one?"); }));

    SCOPED_TRACE("a reaction of another member");
    // The reaction is one character outside the basic plane, so it takes two UTF-16 units in a
    // QString. It must come back equal, which would fail if either half were lost on the way.
    const auto reacted = m_bob->call<SetTextMessageUserReactionResponse>(
        SetTextMessageUserReactionRequest(m_bob->nextRequestId(), id, QStringLiteral("\U0001F44D")));
    ASSERT_TRUE(reacted);
    EXPECT_EQ(reacted->error().errorCode(), 0) << reacted->error().errorText().toStdString();
    // A plain copy of the id lets the conditions below capture a number by value instead of
    // reaching through the fixture.
    const qint64 bobId = m_bob->userId();
    EXPECT_TRUE(waitForChange(*m_alice, id, [bobId](const TextMessage &message) {
        // Reactions are held in groups, so both levels are searched. The test doesn't depend on
        // which group holds bob's reaction or on how many groups there are.
        for (const auto &group : message.properties().userReactions().groups()) {
            for (const TextMessageUserReaction &reaction : group) {
                if (reaction.userId() == bobId && reaction.reactionUnicodeText() == QStringLiteral("\U0001F44D"))
                    return true;
            }
        }
        return false;
    }));

    SCOPED_TRACE("read by another member");
    const auto read = m_bob->call<SetTextMessagesReadTimestampsResponse>(
        SetTextMessagesReadTimestampsRequest(m_bob->nextRequestId(), {id}, {}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->error().errorCode(), 0) << read->error().errorText().toStdString();
    // Any time above zero filed under bob's id will do; the test does not pin the moment at which
    // he read the message.
    EXPECT_TRUE(waitForChange(*m_alice, id, [bobId](const TextMessage &message) {
        return message.properties().textMessageReadTimestamps().value(bobId) > 0;
    }));

    SCOPED_TRACE("deleted by its author");
    const auto deleted =
        m_alice->call<DeleteTextMessageResponse>(DeleteTextMessageRequest(m_alice->nextRequestId(), id));
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->error().errorCode(), 0) << deleted->error().errorText().toStdString();
    // Waiting for the event before asking for the latest messages makes sure that the deletion has
    // been carried out by the time bob's next request is handled.
    EXPECT_TRUE(m_bob->waitForEvent<TextMessageDeletedEvent>(
        [&](const TextMessageDeletedEvent &event) { return event.textMessageId() == id; }));
    // The boundary 0 lies below every id, so this asks for the room from its beginning. The
    // deleted message was the only one sent there, so the list must be empty.
    const auto latest = m_bob->call<LatestTextMessagesInRoomResponse>(
        LatestTextMessagesInRoomRequest(m_bob->nextRequestId(), m_room, 0, 100));
    ASSERT_TRUE(latest);
    EXPECT_TRUE(latest->textMessages().textMessages().isEmpty());
}

TEST_F(E2eTextMessagesTest, AThreadHangsOnlyUnderATopLevelMessage)
{
    const qint64 topLevel = send(*m_alice, m_room, QStringLiteral("Release on Friday"));
    ASSERT_GT(topLevel, 0);
    const qint64 reply = send(*m_bob, m_room, QStringLiteral("Agreed"), topLevel);
    ASSERT_GT(reply, 0);
    const auto heard = m_alice->waitForEvent<TextMessageCreatedEvent>(
        [&](const TextMessageCreatedEvent &event) { return event.textMessage().textMessageId() == reply; });
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->textMessage().parentTextMessageId(), topLevel);

    // bob has to be a member of this room as well. Otherwise the last case below could be refused
    // for his missing membership, and the test would show nothing about the parent's room.
    const qint64 otherRoom = createPublicRoom(*m_admin, QStringLiteral("Elsewhere"), {m_bob->userId()});
    ASSERT_GT(otherRoom, 0);
    const struct {
        const char *label;
        qint64 roomId;
        qint64 parentId;
    } refused[] = {
        {"a reply to a reply", m_room, reply},
        {"a parent that does not exist", m_room, topLevel + 1000},
        {"a parent in another room", otherRoom, topLevel},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.label);
        QString errorText;
        EXPECT_EQ(send(*m_bob, c.roomId, QStringLiteral("misplaced"), c.parentId, &errorText), -1);
        // A text here proves that the server answered and refused, since -1 alone would also come
        // from a missing answer.
        EXPECT_FALSE(errorText.isEmpty());
    }

    // The thread's own page holds the reply; the room's top level does not.
    const auto thread = m_alice->call<TextMessagesInRoomResponse>(TextMessagesInRoomRequest(
        m_alice->nextRequestId(), m_room, topLevel, kAboveEveryId, 10, TextMessagesInRoomRequest::Previous));
    ASSERT_TRUE(thread);
    // Exactly one message is expected here and at the top level below, which also shows that none
    // of the three refused replies was stored in this room.
    ASSERT_EQ(thread->textMessages().textMessages().size(), 1);
    EXPECT_EQ(thread->textMessages().textMessages().first().textMessageId(), reply);
    const auto top = m_alice->call<TextMessagesInRoomResponse>(TextMessagesInRoomRequest(
        m_alice->nextRequestId(), m_room, 0, kAboveEveryId, 10, TextMessagesInRoomRequest::Previous));
    ASSERT_TRUE(top);
    ASSERT_EQ(top->textMessages().textMessages().size(), 1);
    EXPECT_EQ(top->textMessages().textMessages().first().textMessageId(), topLevel);
}

TEST_F(E2eTextMessagesTest, ARoomIsPagedAndSynchronisedByItsMembersOnly)
{
    QList<qint64> ids;
    for (int i = 0; i < 5; ++i) {
        ids.append(send(*m_alice, m_room, QStringLiteral("note %1").arg(i)));
        // The ids serve as page boundaries further down, so a failed send has to end the test here
        // rather than put -1 in the list.
        ASSERT_GT(ids.last(), 0);
    }
    // Sorting frees the comparisons from the order in which the server lists a page. Duplicates
    // are kept, so a message delivered twice would still make a comparison fail.
    const auto idsOf = [](const TextMessageSet &messages) {
        QList<qint64> found;
        for (const TextMessage &message : messages.textMessages())
            found.append(message.textMessageId());
        std::sort(found.begin(), found.end());
        return found;
    };

    // A boundary above every id asks for the newest messages.
    const auto newest = m_bob->call<TextMessagesInRoomResponse>(TextMessagesInRoomRequest(
        m_bob->nextRequestId(), m_room, 0, kAboveEveryId, 2, TextMessagesInRoomRequest::Previous));
    ASSERT_TRUE(newest);
    EXPECT_EQ(idsOf(newest->textMessages()), (QList<qint64>{ids[3], ids[4]}));
    // The boundary itself is left out: going back from ids[3] with a limit of 2 gives ids[1] and
    // ids[2]. A client can therefore pass the oldest id it holds and get no message twice.
    const auto older = m_bob->call<TextMessagesInRoomResponse>(
        TextMessagesInRoomRequest(m_bob->nextRequestId(), m_room, 0, ids[3], 2, TextMessagesInRoomRequest::Previous));
    ASSERT_TRUE(older);
    EXPECT_EQ(idsOf(older->textMessages()), (QList<qint64>{ids[1], ids[2]}));
    // Going forward also leaves out the boundary and takes the messages nearest to it: from ids[1]
    // with a limit of 2 come ids[2] and ids[3], not the newest, ids[4].
    const auto newer = m_bob->call<TextMessagesInRoomResponse>(
        TextMessagesInRoomRequest(m_bob->nextRequestId(), m_room, 0, ids[1], 2, TextMessagesInRoomRequest::Next));
    ASSERT_TRUE(newer);
    EXPECT_EQ(idsOf(newer->textMessages()), (QList<qint64>{ids[2], ids[3]}));

    // Synchronising works from the last id a client knows, again without that message: after
    // ids[2] only ids[3] and ids[4] are left, far below the limit of 100.
    const auto sinceThird = m_bob->call<LatestTextMessagesInRoomResponse>(
        LatestTextMessagesInRoomRequest(m_bob->nextRequestId(), m_room, ids[2], 100));
    ASSERT_TRUE(sinceThird);
    EXPECT_EQ(idsOf(sinceThird->textMessages()), (QList<qint64>{ids[3], ids[4]}));

    const auto pages =
        m_bob->call<TextMessagePagesResponse>(TextMessagePagesRequest(m_bob->nextRequestId(), m_room, 2));
    ASSERT_TRUE(pages);
    EXPECT_FALSE(pages->textMessagePages().isEmpty());

    SCOPED_TRACE("a user outside the room neither writes to it, nor reads it, nor hears of it");
    // alice is left out of the members, and that alone closes the room to her, although it is made
    // by the same createPublicRoom() as the others.
    const qint64 closedRoom = createPublicRoom(*m_admin, QStringLiteral("Closed"), {m_bob->userId()});
    ASSERT_GT(closedRoom, 0);
    // There must be a message in the room before alice tries to reach it; in an empty room the
    // empty results below would prove nothing.
    const qint64 secret = send(*m_bob, closedRoom, QStringLiteral("between us"));
    ASSERT_GT(secret, 0);
    EXPECT_EQ(send(*m_alice, closedRoom, QStringLiteral("let me in")), -1);
    const auto foreignPages =
        m_alice->call<TextMessagePagesResponse>(TextMessagePagesRequest(m_alice->nextRequestId(), closedRoom, 2));
    ASSERT_TRUE(foreignPages);
    // Here the refusal takes the form of an ordinary answer with no pages in it, unlike the
    // request that follows.
    EXPECT_TRUE(foreignPages->textMessagePages().isEmpty());
    // The newest messages have no error form: the refusal comes as a server error event, and no answer at all.
    const qsizetype refusalsBefore = m_alice->serverErrors().filter(QStringLiteral("Permission denied")).size();
    // The request is kept in a variable because its id is needed afterwards to look for an answer
    // to exactly this request.
    const LatestTextMessagesInRoomRequest foreignLatest(m_alice->nextRequestId(), closedRoom, 0, 100);
    // The request is sent without waiting for its answer, as none is expected. The round trip
    // after it gives the server's reaction time to arrive, and only then does the absence of an
    // answer mean anything.
    m_alice->send(foreignLatest);
    ASSERT_TRUE(m_alice->roundTrip());
    const auto latestAnswers =
        m_alice->received<LatestTextMessagesInRoomResponse>([&](const LatestTextMessagesInRoomResponse &response) {
            return response.requestId() == foreignLatest.requestId();
        });
    EXPECT_TRUE(latestAnswers.isEmpty()) << m_alice->describeReceived();
    EXPECT_EQ(m_alice->serverErrors().filter(QStringLiteral("Permission denied")).size(), refusalsBefore + 1)
        << m_alice->describeReceived();
    // This looks only at what alice has already received, after the round trip, so the check for
    // an event that must not come needs no waiting time of its own.
    EXPECT_TRUE(m_alice
                    ->received<TextMessageCreatedEvent>([&](const TextMessageCreatedEvent &event) {
                        return event.textMessage().textMessageId() == secret;
                    })
                    .isEmpty());
}

TEST_F(E2eTextMessagesTest, IssuesAndMeetingsAreFollowedByTheRoom)
{
    const qint64 issue =
        send(*m_alice, m_room, QStringLiteral("The login page is slow"), 0, nullptr, TextMessageType::Issue);
    ASSERT_GT(issue, 0);
    const auto created = m_bob->waitForEvent<TextMessageCreatedEvent>(
        [&](const TextMessageCreatedEvent &event) { return event.textMessage().textMessageId() == issue; });
    ASSERT_TRUE(created);
    EXPECT_EQ(created->textMessage().textMessageType(), TextMessageType::Issue);

    const auto status = m_alice->call<SetIssueStatusResponse>(
        SetIssueStatusRequest(m_alice->nextRequestId(), issue, IssueStatus::InProgress));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->error().errorCode(), 0) << status->error().errorText().toStdString();
    const auto assigned = m_alice->call<SetIssueAssigneesResponse>(
        SetIssueAssigneesRequest(m_alice->nextRequestId(), issue, FlatSet<qint64>{m_bob->userId()}));
    ASSERT_TRUE(assigned);
    EXPECT_EQ(assigned->error().errorCode(), 0) << assigned->error().errorText().toStdString();
    const qint64 bobId = m_bob->userId();
    // Status and assignee are set by two requests, but both must show in one event. An event that
    // carries only the new status is passed over, so the later change has to bring the message's
    // whole state and not just the part that changed.
    EXPECT_TRUE(waitForChange(*m_bob, issue, [bobId](const TextMessage &message) {
        return message.properties().issueStatus() == IssueStatus::InProgress
            && message.properties().issueAssignees().contains(bobId);
    })) << m_bob->describeReceived();

    const qint64 meeting = send(*m_alice, m_room, QStringLiteral("Planning"), 0, nullptr, TextMessageType::Meeting);
    ASSERT_GT(meeting, 0);
    // The meeting starts 86,400,000 ms from now, which is 24 hours ahead, and lasts 3,600,000 ms,
    // one hour. The values are kept in slot so that the event can be compared with them to the
    // millisecond.
    const DateTimeDuration slot(QDateTime::currentMSecsSinceEpoch() + 86400000, 3600000);
    const auto scheduled = m_alice->call<SetMeetingDateTimeDurationResponse>(
        SetMeetingDateTimeDurationRequest(m_alice->nextRequestId(), meeting, slot));
    ASSERT_TRUE(scheduled);
    EXPECT_EQ(scheduled->error().errorCode(), 0) << scheduled->error().errorText().toStdString();
    EXPECT_TRUE(waitForChange(*m_bob, meeting, [&](const TextMessage &message) {
        return message.properties().dateTimeDuration().dateTimeUtcMillis() == slot.dateTimeUtcMillis()
            && message.properties().dateTimeDuration().durationMillis() == slot.durationMillis();
    })) << m_bob->describeReceived();
}

TEST_F(E2eTextMessagesTest, TheLargestTextTravelsWholeAndALargerOneIsRefused)
{
    // 1 MiB of UTF-8 made of two-byte characters, so that only a count in bytes finds the limit.
    const QString largest(1048576 / 2, QChar(0x00E9));
    const qint64 id = send(*m_alice, m_room, largest);
    ASSERT_GT(id, 0);
    const auto created = m_bob->waitForEvent<TextMessageCreatedEvent>(
        [&](const TextMessageCreatedEvent &event) { return event.textMessage().textMessageId() == id; });
    ASSERT_TRUE(created);
    EXPECT_EQ(created->textMessage().text(), largest);
    // As the boundary is left out of the result, id - 1 is the highest one that still includes
    // this message. The text is thus checked on both ways to a client: in the event and when
    // fetched later.
    const auto latest = m_bob->call<LatestTextMessagesInRoomResponse>(
        LatestTextMessagesInRoomRequest(m_bob->nextRequestId(), m_room, id - 1, 10));
    ASSERT_TRUE(latest);
    ASSERT_EQ(latest->textMessages().textMessages().size(), 1);
    EXPECT_EQ(latest->textMessages().textMessages().first().text(), largest);

    QString errorText;
    // One ASCII letter adds a single byte, which makes 1,048,577 bytes but only 524,289
    // characters, so the refusal shows that the limit is exact and counted in bytes.
    EXPECT_EQ(send(*m_alice, m_room, largest + QLatin1Char('a'), 0, &errorText), -1);
    EXPECT_TRUE(errorText.contains(QStringLiteral("1048576"))) << errorText.toStdString();
}

} // namespace
