// The handlers of rooms, memberships, the users-to-rooms chart and room pictures, run as the processor makes them
// for a logged-in user, over a real server and engine; and what the other members' clients receive.

#include "processor_fixture.h"
#include "request_handler.h"

#include "add_user_to_public_room_request.h"
#include "add_user_to_public_rooms_request.h"
#include "add_user_to_public_rooms_response.h"
#include "clear_chat_history_request.h"
#include "clone_public_room_request.h"
#include "clone_public_room_response.h"
#include "create_private_room_request.h"
#include "create_private_room_response.h"
#include "create_public_room_request.h"
#include "create_public_room_response.h"
#include "data_sync_required_event.h"
#include "data_sync_required_event_sender.h"
#include "delete_room_request.h"
#include "engine_event_handler.h"
#include "engine_text.h"
#include "log_capture.h"
#include "remove_user_from_public_room_request.h"
#include "rename_public_room_request.h"
#include "room_engine.h"
#include "room_picture_changed_event.h"
#include "room_picture_engine.h"
#include "room_picture_request.h"
#include "room_picture_response.h"
#include "room_pictures_checksum_request.h"
#include "room_pictures_checksum_response.h"
#include "rooms_by_room_ids_request.h"
#include "rooms_by_room_ids_response.h"
#include "server_error_event.h"
#include "set_auto_add_new_users_to_room_request.h"
#include "set_can_users_self_add_to_room_request.h"
#include "set_can_users_self_remove_from_room_request.h"
#include "set_personal_room_permissions_request.h"
#include "set_public_room_moderator_request.h"
#include "set_room_archived_request.h"
#include "set_room_notifications_muted_request.h"
#include "set_room_picture_request.h"
#include "set_room_pinned_request.h"
#include "set_specific_room_permissions_request.h"
#include "tcp_connection.h"
#include "text_message_engine.h"
#include "user_to_room_relation_engine.h"
#include "users_to_rooms_chart_request.h"
#include "users_to_rooms_chart_response.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QtEndian>

using namespace client_server_protocol;

namespace {

// Checks rooms, memberships, the chart and room pictures by sending requests as a chosen user and
// comparing the answer with what the engine then stores. Most tests go through run() or errorOf(),
// which have the processor make a handler for a bare user id; the tests about a permission
// decision or a real client use dispatchedAnswer() or call() instead. The state shared by a test's
// steps is the four user ids from SetUp(), the engine and the recorded engine events, so a count
// of events means something only after events().clear(). Rooms usually come from publicRoom(),
// with ann as moderator, and setMembership() puts a relation straight into the state a case needs.
class RoomRequestHandlersTest : public ProcessorFixture
{
protected:
    // The order of the inserts matters to tests that compare ordered lists of ids: the
    // administrator's chart is expected to list ann, bob, carol, admin in just this order. A new
    // user is best added after these four, and would also have to be added to that expectation.
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        m_ann = insertUser(QStringLiteral("ann")).userId();
        m_bob = insertUser(QStringLiteral("bob")).userId();
        m_carol = insertUser(QStringLiteral("carol")).userId();
        // The extra argument is what makes this user an administrator; the three above are
        // ordinary users.
        m_admin = insertUser(QStringLiteral("admin"), true).userId();
    }

    // The response of the handler the processor makes for the user's request, started as the processor starts
    // it; null when it answered something else or nothing in time.
    template <class ResponseType>
    std::shared_ptr<ResponseType> run(qint64 userId, const Request &request)
    {
        // The session id is a fixed text, not the id of a session opened here. Tests that need a
        // logged-in client take it from loggedInClient() and send with call().
        RequestHandler *handler = m_processor->createLoggedInRequestHandler(request, userId, QByteArray("session"));
        // A fatal ASSERT cannot be used in a function that returns a value, so a missing handler
        // is recorded with EXPECT, together with the request's text to tell which of a test's many
        // requests it was.
        EXPECT_NE(handler, nullptr) << request.toString().toStdString();
        return answerOf<ResponseType>(handler);
    }

    // The error text of a response; "no response" when none came.
    template <class ResponseType>
    QString errorOf(qint64 userId, const Request &request)
    {
        // An accepted request comes back as the empty text, which is why callers compare with
        // QString(). The words for a missing answer keep a request that was never answered from
        // passing as one that succeeded.
        const auto response = run<ResponseType>(userId, request);
        return response ? response->error().errorText() : QStringLiteral("no response");
    }

    // A public room created by ann (its moderator) with the other users as plain members.
    qint64 publicRoom(const QList<qint64> &otherMembers = {})
    {
        // The room is made by a real request, so ann gets her moderator flag from the handler and
        // not from the test. The events and log lines of this request count too: a test that
        // counts either has to start counting after this call.
        const auto created = run<CreatePublicRoomResponse>(m_ann, CreatePublicRoomRequest(1, QStringLiteral("room")));
        EXPECT_TRUE(created && created->error().errorCode() == 0);
        // -1 is also the id a refused creation answers with, so a failed set-up gives the later
        // steps an id that stands for no room.
        const qint64 roomId = created ? created->createdRoomId() : -1;
        // Members are added one request at a time, by ann. They get the default membership
        // properties, without the moderator flag.
        for (qint64 userId : otherMembers)
            EXPECT_EQ(errorOf<AddUserToPublicRoomResponse>(m_ann, AddUserToPublicRoomRequest(2, userId, roomId)),
                      QString());
        return roomId;
    }

    // Reads the stored room anew at each call, so a test sees the effect of the request before it.
    // A room that does not exist comes back null, which the deletion test relies on.
    Room room(qint64 roomId) const { return engine()->roomEngine()->roomByRoomId(roomId); }
    // Null when the user is not a member of the room; tests use this to show that somebody was not
    // added or has been removed.
    UserToRoomRelation membership(qint64 userId, qint64 roomId) const
    {
        return engine()->userToRoomRelationEngine()->userToRoomRelationByUserIdAndRoomId(userId, roomId);
    }
    void setMembership(qint64 userId, qint64 roomId, const std::function<void(UserToRoomRelationProperties &)> &change)
    {
        // The change is applied to the properties as stored now, so flags the callback leaves
        // alone keep their values. Nothing is sent as a request, which lets a test set up
        // combinations that the handlers themselves do not leave behind, such as archived and
        // pinned together.
        UserToRoomRelationProperties properties = membership(userId, roomId).properties();
        change(properties);
        // A refused write fails the test here, at the set-up step, and not later as a puzzling
        // difference in some flag.
        EXPECT_FALSE(engine()
                         ->userToRoomRelationEngine()
                         ->updateUserToRoomRelation(UserToRoomRelation(userId, roomId, properties))
                         .isRefused());
    }
    bool exists(qint64 textMessageId) const
    {
        return !engine()->textMessageEngine()->textMessageByTextMessageId(textMessageId).isNull();
    }
    // How many messages of the class the client has received so far.
    template <class Message>
    static qsizetype countOf(const Client &client)
    {
        // The cast gives null for a message of another class, and the comparison adds 0 or 1. The
        // count covers everything received since the client connected, so a test interested in one
        // change has to compare with a count taken before it.
        qsizetype count = 0;
        for (const auto &message : received(client))
            count += std::dynamic_pointer_cast<Message>(message) != nullptr;
        return count;
    }
    qsizetype eventCount(const QString &name) const
    {
        // Counts the events recorded since the last events().clear(). The cast is there only
        // because this method is const while events() is called on a non-const fixture; nothing is
        // changed through it.
        return const_cast<RoomRequestHandlersTest *>(this)->events().names().count(name);
    }

    // A logged-in client to which the server's events are sent.
    LoggedInClient listeningClient(qint64 userId)
    {
        // The protocol version is set on the connection after the log-in; tests that wait for
        // server events use this method and not loggedInClient() alone. A client that came back
        // without a connection is returned as it is.
        LoggedInClient client = loggedInClient(userId);
        if (client.connection)
            client.connection->setClientProtocolVersion(1);
        return client;
    }

    // The ids are 0 until SetUp() has run, so they cannot be used in a static table of cases; the
    // tables below are built inside the tests for that reason.
    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_carol = 0;
    qint64 m_admin = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Rooms

TEST_F(RoomRequestHandlersTest, APublicRoomGetsTheTrimmedNameAndItsCreatorAsOnlyModerator)
{
    // Blanks in front, and a blank and a tab behind, show that trimming works at both ends and on
    // more than the space character. The request id 7 is there to be found again in the answer.
    const auto created = run<CreatePublicRoomResponse>(m_ann, CreatePublicRoomRequest(7, QStringLiteral("  Team \t")));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->requestId(), 7u);
    EXPECT_EQ(created->error().errorCode(), 0);
    // The room is read back from the engine, since the answer carries only its id and would not
    // show an untrimmed name.
    const Room stored = room(created->createdRoomId());
    EXPECT_EQ(stored.roomName(), QStringLiteral("Team"));
    EXPECT_EQ(stored.roomType(), RoomType::Public);
    EXPECT_EQ(stored.properties(), RoomProperties());
    const UserToRoomRelationSet members =
        engine()->userToRoomRelationEngine()->userToRoomRelationsByRoomId(created->createdRoomId());
    // This has to be an ASSERT: first() on an empty list is not allowed, so the two checks below
    // may run only when there is a member.
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members.relations().first().userId(), m_ann);
    EXPECT_TRUE(members.relations().first().properties().isModerator());
}

// Renaming and cloning take a name the same way as creating.
TEST_F(RoomRequestHandlersTest, RoomNamesAreTrimmedAndMustNotBeEmpty)
{
    const qint64 roomId = publicRoom({m_bob});
    // Counted after the source room exists and compared again before the successful clone further
    // down. In between, the refused creation and the refused clone must not add a room.
    const qsizetype roomsBefore = engine()->roomEngine()->allRooms().size();

    // Three blanks are not an empty string as sent; the name becomes empty only by trimming, so
    // this fails if the emptiness check runs before the trim.
    const auto emptyCreate = run<CreatePublicRoomResponse>(m_ann, CreatePublicRoomRequest(1, QStringLiteral("   ")));
    ASSERT_NE(emptyCreate, nullptr);
    EXPECT_EQ(emptyCreate->error().errorText(), QStringLiteral("Room name is empty."));
    EXPECT_EQ(emptyCreate->createdRoomId(), -1);

    EXPECT_EQ(errorOf<RenamePublicRoomResponse>(m_ann, RenamePublicRoomRequest(2, roomId, QStringLiteral(" \n"))),
              QStringLiteral("Room name is empty."));
    // The name is still the one publicRoom() gave, so the refused rename wrote nothing.
    EXPECT_EQ(room(roomId).roomName(), QStringLiteral("room"));

    // A null string is refused with the same words as one made only of blanks.
    const auto emptyClone = run<ClonePublicRoomResponse>(m_ann, ClonePublicRoomRequest(3, roomId, QString()));
    ASSERT_NE(emptyClone, nullptr);
    EXPECT_EQ(emptyClone->error().errorText(), QStringLiteral("Room name is empty."));
    EXPECT_EQ(emptyClone->createdRoomId(), -1);
    EXPECT_EQ(engine()->roomEngine()->allRooms().size(), roomsBefore);

    EXPECT_EQ(errorOf<RenamePublicRoomResponse>(m_ann, RenamePublicRoomRequest(4, roomId, QStringLiteral(" New "))),
              QString());
    EXPECT_EQ(room(roomId).roomName(), QStringLiteral("New"));
    const auto clone = run<ClonePublicRoomResponse>(m_ann, ClonePublicRoomRequest(5, roomId, QStringLiteral(" Copy ")));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(room(clone->createdRoomId()).roomName(), QStringLiteral("Copy"));

    // The new name is a good one, so the refusal can come only from the missing room.
    EXPECT_EQ(errorOf<RenamePublicRoomResponse>(m_ann, RenamePublicRoomRequest(6, 999, QStringLiteral("x"))),
              QStringLiteral("Room not found by roomId=999."));
}

TEST_F(RoomRequestHandlersTest, APrivateRoomIsCreatedOnceAndReopenedOnlyWhenArchived)
{
    // Ann asks and bob is the other side. The rest of the test repeats this very request and
    // depends on both memberships made here.
    const auto created = run<CreatePrivateRoomResponse>(m_ann, CreatePrivateRoomRequest(1, m_bob));
    ASSERT_NE(created, nullptr);
    ASSERT_EQ(created->error().errorCode(), 0);
    const qint64 roomId = created->createdRoomId();
    EXPECT_EQ(room(roomId).roomType(), RoomType::Private);
    // Unlike the creator of a public room, ann gets no moderator flag in a private one.
    EXPECT_FALSE(membership(m_ann, roomId).properties().isModerator());
    EXPECT_FALSE(membership(m_bob, roomId).isNull());

    // Not archived: the chat is still open.
    const auto open = run<CreatePrivateRoomResponse>(m_ann, CreatePrivateRoomRequest(2, m_bob));
    // The pair already has a room and ann has not archived it, so the request neither creates a
    // second room nor answers with the existing id: the id is -1 as in other refusals.
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->error().errorText(), QStringLiteral("UserToRoomRelationState::Abandoned expected"));
    EXPECT_EQ(open->createdRoomId(), -1);

    // Archived by ann: reopened for ann with the defaults; bob's membership stays.
    setMembership(m_ann, roomId, [](UserToRoomRelationProperties &p) {
        // Archiving is what allows the reopening. Muting is added so that the later comparison
        // with default properties shows that the whole membership is reset and not the archived
        // flag alone.
        p.setIsArchived(true);
        p.setIsNotificationsMuted(true);
    });
    // The pin marks bob's membership as his own. If reopening reset both sides, the pin would be
    // gone and the last check would fail.
    setMembership(m_bob, roomId, [](UserToRoomRelationProperties &p) { p.setIsPinned(true); });
    const auto reopened = run<CreatePrivateRoomResponse>(m_ann, CreatePrivateRoomRequest(3, m_bob));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->error().errorCode(), 0);
    // The same id as at first: reopening brings the old room back and does not make a new one for
    // the pair.
    EXPECT_EQ(reopened->createdRoomId(), roomId);
    EXPECT_EQ(membership(m_ann, roomId).properties(), UserToRoomRelationProperties());
    EXPECT_TRUE(membership(m_bob, roomId).properties().isPinned());
}

TEST_F(RoomRequestHandlersTest, APrivateRoomWithAnUnknownUserIsRefusedByName)
{
    // No user has the id 4242. The count is compared at the end to show that the refusal leaves no
    // room behind without its second member.
    const qsizetype roomsBefore = engine()->roomEngine()->allRooms().size();
    const auto refused = run<CreatePrivateRoomResponse>(m_ann, CreatePrivateRoomRequest(1, 4242));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->error().errorText(), QStringLiteral("User not found by userId=4242."));
    EXPECT_EQ(refused->createdRoomId(), -1);
    EXPECT_EQ(engine()->roomEngine()->allRooms().size(), roomsBefore);
}

// A refused room write is answered in the words the client has always had and logged once: by the engine where
// the client could not have known better, not at all where the answer names the mistake.
TEST_F(RoomRequestHandlersTest, RefusedRoomWritesAreAnsweredAndLoggedOnce)
{
    // The processor is given this id directly, so a request can reach the handler from a requester
    // the engine does not know. It differs from 4242 below, which plays the part of the unknown
    // other user.
    const qint64 gone = 4343; // a requester whose account no longer exists
    const qint64 roomId = publicRoom({m_bob});
    // Creating the room and adding bob recorded events of their own. The loop expects counts of
    // zero and never clears again, so an event from one case would also show up as a failure in
    // the cases after it.
    events().clear();
    const QString cannotCreate = QStringLiteral("Cannot create room in database.");
    struct Case {
        const char *name;
        // The request is held as a function and not as a finished result, so that it runs inside
        // the loop, after the room count has been taken and the log capture has started.
        std::function<QString()> errorOfRequest;
        QString error;
        QString critical; // empty: nothing critical
    };
    // The answer and the log line are listed side by side because they may differ. For a private
    // room with oneself the client reads only that the room could not be created, while the log
    // names the real reason and the user id. Where the answer already names the mistake, as with
    // room 999, the last field is empty and nothing critical may be logged, the self-service flag
    // being the exception.
    const Case cases[] = {
        {"a public room of a requester who is gone",
         [&] { return errorOf<CreatePublicRoomResponse>(gone, CreatePublicRoomRequest(1, QStringLiteral("r"))); },
         cannotCreate, QStringLiteral("Wrong UserToRoomRelation: user not found by userId: %1").arg(gone)},
        {"a private room with oneself",
         [&] { return errorOf<CreatePrivateRoomResponse>(m_ann, CreatePrivateRoomRequest(2, m_ann)); }, cannotCreate,
         QStringLiteral("Wrong arguments: a private room needs two different users, userId= %1").arg(m_ann)},
        {"a private room with an unknown user",
         [&] { return errorOf<CreatePrivateRoomResponse>(m_ann, CreatePrivateRoomRequest(3, 4242)); },
         QStringLiteral("User not found by userId=4242."), QString()},
        {"deleting a missing room", [&] { return errorOf<DeleteRoomResponse>(m_ann, DeleteRoomRequest(4, 999)); },
         QStringLiteral("Room not found by roomId=999."), QString()},
        {"renaming a missing room",
         [&] { return errorOf<RenamePublicRoomResponse>(m_ann, RenamePublicRoomRequest(5, 999, QStringLiteral("x"))); },
         QStringLiteral("Room not found by roomId=999."), QString()},
        // The self-service flags have always logged the missing room themselves, unquoted.
        {"a self-service flag of a missing room",
         [&] {
             return errorOf<SetCanUsersSelfAddToRoomResponse>(m_ann, SetCanUsersSelfAddToRoomRequest(6, 999, true));
         },
         QStringLiteral("Room not found by roomId=999."), QStringLiteral("Room not found by roomId=999.")},
        {"specific permissions of a missing room",
         [&] {
             return errorOf<SetSpecificRoomPermissionsResponse>(
                 m_ann, SetSpecificRoomPermissionsRequest(7, 999, RoomPermissions::allDenied()));
         },
         QStringLiteral("Room not found by roomId=999."), QString()},
        {"a picture of a missing room",
         [&] { return errorOf<SetRoomPictureResponse>(m_ann, SetRoomPictureRequest(8, 999, QByteArray("png"), {})); },
         QStringLiteral("Room not found by roomId=999."), QString()},
        {"removing the picture of a missing room",
         [&] { return errorOf<SetRoomPictureResponse>(m_ann, SetRoomPictureRequest(9, 999, QByteArray(), {})); },
         QStringLiteral("Room not found by roomId=999."), QString()},
        {"removing somebody who is no member",
         [&] {
             return errorOf<RemoveUserFromPublicRoomResponse>(m_ann,
                                                              RemoveUserFromPublicRoomRequest(10, m_carol, roomId));
         },
         QStringLiteral("User already removed from room"), QString()},
        {"pinning a room one is no member of",
         [&] { return errorOf<SetRoomPinnedResponse>(m_carol, SetRoomPinnedRequest(11, roomId, true)); },
         EngineText::userToRoomRelationNotFound(m_carol, roomId), QString()},
        {"moderating somebody who is no member",
         [&] {
             return errorOf<SetPublicRoomModeratorResponse>(m_ann,
                                                            SetPublicRoomModeratorRequest(12, roomId, m_carol, true));
         },
         EngineText::userToRoomRelationNotFound(m_carol, roomId), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype roomsBefore = engine()->roomEngine()->allRooms().size();
        // Made anew for each case, so that lines logged by an earlier case cannot be counted for
        // this one.
        LogCapture log;
        EXPECT_EQ(c.errorOfRequest(), c.error);
        // The whole list is compared, so a second critical line fails the case as surely as a
        // missing one. That is what holds the refusal to being logged once.
        EXPECT_EQ(log.criticals(), c.critical.isEmpty() ? QStringList() : QStringList{c.critical});
        EXPECT_EQ(engine()->roomEngine()->allRooms().size(), roomsBefore);
        // A refusal may not announce a change either: clients would be told to fetch data that has
        // not moved. The five events cover updates to rooms, pictures and memberships and the
        // deletion of the latter two.
        EXPECT_EQ(eventCount(QStringLiteral("RoomUpdatedEngineEvent")), 0);
        EXPECT_EQ(eventCount(QStringLiteral("RoomPictureUpdatedEngineEvent")), 0);
        EXPECT_EQ(eventCount(QStringLiteral("RoomPictureDeletedEngineEvent")), 0);
        EXPECT_EQ(eventCount(QStringLiteral("UserToRoomRelationUpdatedEngineEvent")), 0);
        EXPECT_EQ(eventCount(QStringLiteral("UserToRoomRelationDeletedEngineEvent")), 0);
    }
    // After all the cases the room still has just its two members. Carol, who was the target or
    // the sender of several refused requests, has not slipped in.
    EXPECT_EQ(engine()->userToRoomRelationEngine()->userIdsByRoomId(roomId).values(), (QList<qint64>{m_ann, m_bob}));
}

TEST_F(RoomRequestHandlersTest, ACloneKeepsTheMembersAndTheirFlagsButNotTheRoomSettings)
{
    // Bob and carol are given different sets of flags below, so that a clone which mixed up the
    // members or gave them all the same properties would be noticed.
    const qint64 source = publicRoom({m_bob, m_carol});
    setMembership(m_bob, source, [](UserToRoomRelationProperties &p) {
        p.setIsPinned(true);
        p.setPersonalRoomPermissions(RoomPermissions::allDenied());
    });
    setMembership(m_carol, source, [](UserToRoomRelationProperties &p) {
        p.setIsModerator(true);
        p.setIsNotificationsMuted(true);
        p.setIsArchived(true);
    });
    // Gives the source a setting that is not the default. Without it the later comparison of the
    // copy with RoomProperties() would hold even if the settings had been copied.
    ASSERT_EQ(errorOf<SetCanUsersSelfAddToRoomResponse>(m_ann, SetCanUsersSelfAddToRoomRequest(1, source, true)),
              QString());

    // Bob (a plain member) clones: he becomes a moderator, the rest is copied.
    const auto clone = run<ClonePublicRoomResponse>(m_bob, ClonePublicRoomRequest(2, source, QStringLiteral("copy")));
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->error().errorCode(), 0);
    const qint64 copy = clone->createdRoomId();
    EXPECT_NE(copy, source);
    EXPECT_EQ(room(copy).properties(), RoomProperties());
    EXPECT_EQ(room(copy).roomType(), RoomType::Public);
    // Ann and carol did not ask for the clone, so theirs must be exact copies. For carol this
    // includes archived and muted: the copy starts out archived for her.
    for (qint64 userId : {m_ann, m_carol}) {
        SCOPED_TRACE(userId);
        EXPECT_EQ(membership(userId, copy).properties(), membership(userId, source).properties());
    }
    // The expected value is built from bob's membership in the source with one flag changed. He
    // therefore keeps the pin and the denied personal permissions and gains only the moderator
    // flag, as the one who made the room.
    UserToRoomRelationProperties bob = membership(m_bob, source).properties();
    bob.setIsModerator(true);
    EXPECT_EQ(membership(m_bob, copy).properties(), bob);

    const auto missing = run<ClonePublicRoomResponse>(m_bob, ClonePublicRoomRequest(3, 999, QStringLiteral("x")));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->error().errorText(), QStringLiteral("Room not found by roomId=999."));
    EXPECT_EQ(missing->createdRoomId(), -1);
}

TEST_F(RoomRequestHandlersTest, ASelfServiceFlagIsWrittenOnlyWhenItChangesWhileSpecificPermissionsAlwaysAre)
{
    // One room serves all three flags, one after another. A flag stays switched when its case is
    // over, which the step with the specific permissions makes use of.
    const qint64 roomId = publicRoom();
    // The setter sends the request of one flag and the getter reads the same flag from the stored
    // properties. A new flag needs both, and they must belong together, or the loop would compare
    // one flag with another.
    struct Case {
        const char *name;
        std::function<QString(bool)> set;
        std::function<bool(const RoomProperties &)> get;
    };
    const QList<Case> cases = {
        {"auto-add",
         [&](bool value) {
             return errorOf<SetAutoAddNewUsersToRoomResponse>(m_ann, SetAutoAddNewUsersToRoomRequest(1, roomId, value));
         },
         [](const RoomProperties &p) { return p.autoAddNewUsersToThisRoom(); }},
        {"self-add",
         [&](bool value) {
             return errorOf<SetCanUsersSelfAddToRoomResponse>(m_ann, SetCanUsersSelfAddToRoomRequest(1, roomId, value));
         },
         [](const RoomProperties &p) { return p.canUserSelfAddToThisRoom(); }},
        {"self-remove",
         [&](bool value) {
             return errorOf<SetCanUsersSelfRemoveFromRoomResponse>(
                 m_ann, SetCanUsersSelfRemoveFromRoomRequest(1, roomId, value));
         },
         [](const RoomProperties &p) { return p.canUserSelfRemoveFromThisRoom(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The present value is read and not assumed, so the test does not depend on which defaults
        // the flags have.
        const bool current = c.get(room(roomId).properties());
        // Cleared once for the two requests that follow. Sending the present value must leave the
        // count at 0, and sending the opposite must bring it to 1; a write for the first would
        // make the second count 2.
        events().clear();
        EXPECT_EQ(c.set(current), QString());
        EXPECT_EQ(eventCount(QStringLiteral("RoomUpdatedEngineEvent")), 0);
        const RoomProperties before = room(roomId).properties();
        EXPECT_EQ(c.set(!current), QString());
        EXPECT_EQ(eventCount(QStringLiteral("RoomUpdatedEngineEvent")), 1);
        const RoomProperties after = room(roomId).properties();
        EXPECT_EQ(c.get(after), !current);
        // Only that flag moved.
        EXPECT_EQ(after.specificRoomPermissions(), before.specificRoomPermissions());
    }

    // Started before the request, because the critical line is written while the request is
    // handled.
    LogCapture log(QtCriticalMsg);
    EXPECT_EQ(errorOf<SetAutoAddNewUsersToRoomResponse>(m_ann, SetAutoAddNewUsersToRoomRequest(1, 999, true)),
              QStringLiteral("Room not found by roomId=999."));
    EXPECT_TRUE(log.contains(QStringLiteral("Room not found by roomId=999.")));

    // The same specific permissions once more: still written and announced.
    const RoomPermissions same = room(roomId).properties().specificRoomPermissions();
    // The loop has switched this flag away from its default. If writing the specific permissions
    // replaced the whole set of properties, the flag would fall back and the check below would
    // notice.
    const bool selfRemove = room(roomId).properties().canUserSelfRemoveFromThisRoom();
    events().clear();
    EXPECT_EQ(errorOf<SetSpecificRoomPermissionsResponse>(m_ann, SetSpecificRoomPermissionsRequest(2, roomId, same)),
              QString());
    EXPECT_EQ(eventCount(QStringLiteral("RoomUpdatedEngineEvent")), 1);
    EXPECT_EQ(room(roomId).properties().canUserSelfRemoveFromThisRoom(), selfRemove);
    EXPECT_EQ(errorOf<SetSpecificRoomPermissionsResponse>(m_ann, SetSpecificRoomPermissionsRequest(3, 999, same)),
              QStringLiteral("Room not found by roomId=999."));
}

TEST_F(RoomRequestHandlersTest, DeletingARoomRemovesItAndLogsWhoDidIt)
{
    const qint64 roomId = publicRoom({m_bob});
    // The capture has to exist before the request, as the message is written during the deletion.
    // It is made with the debug level here, unlike in the test of the self-service flags, which
    // looks for critical lines.
    LogCapture log(QtDebugMsg);
    EXPECT_EQ(errorOf<DeleteRoomResponse>(m_ann, DeleteRoomRequest(1, roomId)), QString());
    EXPECT_TRUE(room(roomId).isNull());
    // The memberships go with the room; bob was never removed by a request of his own.
    EXPECT_TRUE(membership(m_bob, roomId).isNull());
    // The log names the user by name and the room by id. By now the room itself can no longer be
    // looked up.
    EXPECT_TRUE(log.contains(QStringLiteral("Room Deleted, room ID: '%1', user 'ann'").arg(roomId)));
    // A second deletion is answered like that of a room which never existed.
    EXPECT_EQ(errorOf<DeleteRoomResponse>(m_ann, DeleteRoomRequest(2, roomId)),
              QStringLiteral("Room not found by roomId=%1.").arg(roomId));
}

TEST_F(RoomRequestHandlersTest, ClearingHistoryRefusesAnAgeOrRangeThatSelectsNothing)
{
    const qint64 roomId = publicRoom();
    // This message must outlive the refused requests; it is looked at only at the very end, after
    // an accepted clearing.
    const TextMessage message = insertTextMessage(m_ann, roomId);
    struct Case {
        const char *name;
        qint64 minAge;
        TimeRange range;
        const char *error;
    };
    // An age of -1 stands for no age given, which is why -2 has an error of its own while -1
    // without a range falls through to the empty range. The last case asks for an age one hour
    // longer than the time since the epoch: now - (now + 3600000) gives -3600000, a limit before
    // the first possible time, so it selects nothing.
    const Case cases[] = {
        {"negative age", -2, TimeRange(), "Minimum message age must be -1 or not negative."},
        {"neither age nor range", -1, TimeRange(), "Time range to clear is empty."},
        {"reversed range", -1, TimeRange(2000, 1000), "Time range to clear is empty."},
        {"age reaching before the epoch", QDateTime::currentMSecsSinceEpoch() + 3600000, TimeRange(),
         "Time range to clear is empty."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf<ClearChatHistoryResponse>(m_ann, ClearChatHistoryRequest(1, roomId, c.minAge, c.range)),
                  QString::fromLatin1(c.error));
    }
    // A clearing accepted afterwards, of another room, runs after any that had been started by the refusals.
    const qint64 otherRoomId = publicRoom();
    const TextMessage otherOld =
        insertTextMessage(m_ann, otherRoomId, 0, QDateTime::currentMSecsSinceEpoch() - 2 * 3600000);
    // The old message was written two hours ago and the least age is one hour, 3600000 ms, so it
    // falls under the clearing.
    EXPECT_EQ(errorOf<ClearChatHistoryResponse>(m_ann, ClearChatHistoryRequest(2, otherRoomId, 3600000, TimeRange())),
              QString());
    EXPECT_FALSE(exists(otherOld.textMessageId()));
    // The other room was cleared and this message is still there, so none of the refused requests
    // had started a clearing.
    EXPECT_TRUE(exists(message.textMessageId()));
}

TEST_F(RoomRequestHandlersTest, ClearingHistoryRemovesTheOldMessagesBeforeItsAnswer)
{
    const qint64 roomId = publicRoom();
    // Taken once, so that all ages in this test count from the same moment. Against the limit of
    // one hour, the message of two hours ago goes and the one of 60 seconds ago stays.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const TextMessage old = insertTextMessage(m_ann, roomId, 0, now - 2 * 3600000);
    const TextMessage reply = insertTextMessage(m_bob, roomId, old.textMessageId(), now); // goes with its parent
    const TextMessage recent = insertTextMessage(m_ann, roomId, 0, now - 60000);

    EXPECT_EQ(errorOf<ClearChatHistoryResponse>(m_ann, ClearChatHistoryRequest(1, roomId, 3600000, TimeRange())),
              QString());
    // Written in the request's turn: a stop after the answer cannot bring them back.
    EXPECT_FALSE(exists(old.textMessageId()));
    // The reply was written just now and would not be selected by its own age; it goes only
    // because of the message it answers.
    EXPECT_FALSE(exists(reply.textMessageId()));
    EXPECT_TRUE(exists(recent.textMessageId()));

    // An explicit range.
    EXPECT_EQ(
        errorOf<ClearChatHistoryResponse>(m_ann, ClearChatHistoryRequest(2, roomId, -1, TimeRange(now - 120000, now))),
        QString());
    // The age is -1, so the range alone decides. It reaches from two minutes ago until now and
    // takes in the message of one minute ago, which the clearing by age had left.
    EXPECT_FALSE(exists(recent.textMessageId()));
}

// A clearing whose writes fail halfway is answered as failed and clears nothing.
TEST_F(RoomRequestHandlersTest, AClearingThatCannotBeWrittenIsAnsweredAsFailedAndClearsNothing)
{
    const qint64 roomId = publicRoom();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Both messages are older than the hour asked for, at three hours and two, so a clearing that
    // got through would delete both. Either one missing at the end means that part of the work was
    // kept.
    const TextMessage first = insertTextMessage(m_ann, roomId, 0, now - 3 * 3600000);
    const TextMessage second = insertTextMessage(m_ann, roomId, 0, now - 2 * 3600000);
    // Ends the turn in which the room and its messages were written. If it were still open,
    // undoing the failed clearing would undo them too, and the last two checks would fail for the
    // wrong reason.
    finishTurn();
    // The clearing's mark cannot be stored.
    execDirect("CREATE TRIGGER REFUSE_CLEARING BEFORE INSERT ON CHAT_HISTORY_CLEARING BEGIN SELECT RAISE(ABORT, "
               "'the disk is gone'); END");

    // Started as the processor starts it, under the guard that answers a storage failure.
    RequestHandler *handler = m_processor->createLoggedInRequestHandler(
        ClearChatHistoryRequest(1, roomId, 3600000, TimeRange()), m_ann, QByteArray("session"));
    // The trigger set above lets the clearing start as usual and then aborts its insert, so the
    // failure comes from the database in the midst of the work and not from a check on the
    // request.
    ASSERT_NE(handler, nullptr);
    std::shared_ptr<Response> answer;
    // The handler gives out a bare pointer that the receiver has to delete, so it goes straight
    // into the shared pointer. Using the handler as the context ends the connection when the
    // handler is gone.
    QObject::connect(handler, &RequestHandler::responseCreated, handler,
                     [&answer](Response *response) { answer.reset(response); });
    QString failedWithout;
    // Hears of a failure that was reported without any response. It has to stay silent, since a
    // clearing can carry the failure in a response of its own class.
    QObject::connect(handler, &RequestHandler::failedWithoutResponse, handler,
                     [&failedWithout](const QString &text) { failedWithout = text; });
    // Turns null by itself when the handler is deleted, which is the sign waited for below. It has
    // to be set up before start(), as the bare pointer must not be used after the handler is gone.
    const QPointer<RequestHandler> running = handler;
    handler->start();
    ASSERT_TRUE(waitFor([&] { return running.isNull(); }));
    // Answered by its own response, which carries the failure.
    ASSERT_NE(dynamic_cast<ClearChatHistoryResponse *>(answer.get()), nullptr);
    EXPECT_EQ(answer->requestId(), 1u);
    // The client gets the general text for a storage failure. The words raised by the trigger do
    // not belong to it, since storageFailure() is asked here without being told of them.
    EXPECT_EQ(answer->error().errorText(), ResponseError::storageFailure().errorText());
    EXPECT_TRUE(failedWithout.isEmpty());
    // Whatever is still open is settled before the messages are looked up, so the checks see what
    // was kept and not a state in between.
    finishTurn();
    EXPECT_TRUE(exists(first.textMessageId()));
    EXPECT_TRUE(exists(second.textMessageId()));
}

TEST_F(RoomRequestHandlersTest, RoomsByIdsAnswersOnlyTheRequestersRoomsWithAllTheirMembers)
{
    const qint64 mine = publicRoom({m_bob});
    // Carol's room has neither ann nor the administrator as a member, so it can tell a room that
    // exists from one the requester may see.
    const auto others = run<CreatePublicRoomResponse>(m_carol, CreatePublicRoomRequest(1, QStringLiteral("others")));
    ASSERT_NE(others, nullptr);
    for (qint64 userId : {m_ann, m_admin}) {
        SCOPED_TRACE(userId);
        // Three kinds of id are asked for at once: ann's room, a room of somebody else and one
        // that does not exist. The latter two are both simply left out of the answer, so it does
        // not tell them apart.
        const auto answer =
            run<RoomsByRoomIdsResponse>(userId, RoomsByRoomIdsRequest(4, {mine, others->createdRoomId(), 999}));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->requestId(), 4u);
        if (userId == m_ann) {
            EXPECT_EQ(answer->rooms().roomIds(), FlatSet<qint64>({mine}));
            // Ann receives bob's membership along with her own, as the relations cover all members
            // of the rooms answered. Carol does not appear, since her room is not among them.
            EXPECT_EQ(answer->userToRoomRelations().userIds(), FlatSet<qint64>({m_ann, m_bob}));
        } else {
            EXPECT_TRUE(answer->rooms().isEmpty()); // an administrator too sees only his own rooms here
            EXPECT_TRUE(answer->userToRoomRelations().isEmpty());
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Memberships

TEST_F(RoomRequestHandlersTest, ARoomThatLetsUsersJoinLetsThemAddOnlyThemselves)
{
    // Bob and carol start outside this room. The test needs bob to be a mere outsider, as the
    // right under test comes from the room's setting and not from a membership.
    const qint64 roomId = publicRoom();
    ASSERT_EQ(errorOf<SetCanUsersSelfAddToRoomResponse>(m_ann, SetCanUsersSelfAddToRoomRequest(1, roomId, true)),
              QString());

    // Sent through dispatchedAnswer() and not through run(), because the refusal is made for the
    // request's row, ahead of the handler's own work.
    const auto one = dispatchedAnswer<AddUserToPublicRoomResponse>(m_bob, QByteArray("session"),
                                                                   AddUserToPublicRoomRequest(2, m_carol, roomId));
    ASSERT_NE(one, nullptr);
    // The row's watcher refuses it: a room that lets users join lets them add only themselves.
    EXPECT_EQ(one->error().errorText(), QStringLiteral("Permission denied."));
    EXPECT_TRUE(membership(m_carol, roomId).isNull());
    // The request for several rooms must not be a way round the rule of the single one: with the
    // same room and the same target it fails as well, and its list of rooms stays empty.
    const auto several = dispatchedAnswer<AddUserToPublicRoomsResponse>(
        m_bob, QByteArray("session"), AddUserToPublicRoomsRequest(3, m_carol, {roomId}));
    ASSERT_NE(several, nullptr);
    EXPECT_EQ(several->error().errorCode(), 1);
    EXPECT_TRUE(several->userAddedToRoomIds().isEmpty());
    EXPECT_TRUE(membership(m_carol, roomId).isNull());

    // The same requester and the same room as in the refused request; only the target differs,
    // being bob himself. He joins with default properties and so without the moderator flag.
    EXPECT_EQ(errorOf<AddUserToPublicRoomResponse>(m_bob, AddUserToPublicRoomRequest(4, m_bob, roomId)), QString());
    EXPECT_EQ(membership(m_bob, roomId).properties(), UserToRoomRelationProperties());
    // The moderator and an administrator who is no member add anybody.
    EXPECT_EQ(errorOf<AddUserToPublicRoomResponse>(m_ann, AddUserToPublicRoomRequest(5, m_carol, roomId)), QString());
    // A second room, in which carol is not yet a member. The self-add setting was never switched
    // on here, and the administrator does not belong to it.
    const qint64 other = publicRoom();
    EXPECT_EQ(errorOf<AddUserToPublicRoomResponse>(m_admin, AddUserToPublicRoomRequest(6, m_carol, other)), QString());
    EXPECT_FALSE(membership(m_carol, other).isNull());
}

TEST_F(RoomRequestHandlersTest, AddingToSeveralRoomsAnswersEachRoomOnceInOrder)
{
    const qint64 first = publicRoom();
    const qint64 second = publicRoom();
    // The second room is named twice and ahead of the first. The answer must be [first, second]:
    // the repetition is gone, and the order is that of the rooms' creation and not that of the
    // naming.
    const auto added = run<AddUserToPublicRoomsResponse>(
        m_ann, AddUserToPublicRoomsRequest(1, m_bob, FlatSet<qint64>({second, first, second})));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->error().errorCode(), 0);
    EXPECT_EQ(added->userAddedToRoomIds(), QList<qint64>({first, second}));
    EXPECT_FALSE(membership(m_bob, first).isNull());
    EXPECT_FALSE(membership(m_bob, second).isNull());

    // Naming no rooms at all is no error. The answer comes as usual, with an empty list.
    const auto none = run<AddUserToPublicRoomsResponse>(m_ann, AddUserToPublicRoomsRequest(2, m_bob, {}));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->error().errorCode(), 0);
    EXPECT_TRUE(none->userAddedToRoomIds().isEmpty());
}

TEST_F(RoomRequestHandlersTest, RemovingModeratingAndPersonalPermissionsNeedTheTargetsMembership)
{
    const qint64 roomId = publicRoom({m_bob});

    // Mind the order of the ids: this request takes the room before the user, while those for
    // personal permissions and for removal take the user first. Both are plain qint64, so the
    // compiler does not notice a swap.
    EXPECT_EQ(errorOf<SetPublicRoomModeratorResponse>(m_ann, SetPublicRoomModeratorRequest(1, roomId, m_bob, true)),
              QString());
    EXPECT_TRUE(membership(m_bob, roomId).properties().isModerator());
    // The same request takes the flag back, so the value it carries counts and not merely its
    // arrival.
    EXPECT_EQ(errorOf<SetPublicRoomModeratorResponse>(m_ann, SetPublicRoomModeratorRequest(2, roomId, m_bob, false)),
              QString());
    EXPECT_FALSE(membership(m_bob, roomId).properties().isModerator());

    const RoomPermissions permissions = RoomPermissions::allDenied();
    EXPECT_EQ(errorOf<SetPersonalRoomPermissionsResponse>(
                  m_ann, SetPersonalRoomPermissionsRequest(3, m_bob, roomId, permissions)),
              QString());
    EXPECT_EQ(membership(m_bob, roomId).properties().personalRoomPermissions(), permissions);

    // From here on bob is no member. The three refusals below depend on it, so requests that need
    // his membership must come before this one.
    EXPECT_EQ(errorOf<RemoveUserFromPublicRoomResponse>(m_ann, RemoveUserFromPublicRoomRequest(4, m_bob, roomId)),
              QString());
    EXPECT_TRUE(membership(m_bob, roomId).isNull());

    // Bob is gone now.
    EXPECT_EQ(errorOf<RemoveUserFromPublicRoomResponse>(m_ann, RemoveUserFromPublicRoomRequest(5, m_bob, roomId)),
              QStringLiteral("User already removed from room"));
    // Shared by the personal permissions and the moderator flag. A removal has words of its own,
    // as it finds the state that was asked for already reached.
    const QString notFound =
        QStringLiteral("UserToRoomRelation not found by userId=%1 and roomId=%2.").arg(m_bob).arg(roomId);
    EXPECT_EQ(errorOf<SetPersonalRoomPermissionsResponse>(
                  m_ann, SetPersonalRoomPermissionsRequest(6, m_bob, roomId, permissions)),
              notFound);
    EXPECT_EQ(errorOf<SetPublicRoomModeratorResponse>(m_ann, SetPublicRoomModeratorRequest(7, roomId, m_bob, true)),
              notFound);
}

TEST_F(RoomRequestHandlersTest, ARoomIsNeverArchivedAndPinnedAtOnce)
{
    const qint64 roomId = publicRoom();
    // The tables below fill these by position, so the order archived, pinned, muted must stay as
    // it is: {false, true, false} means pinned only.
    struct Flags {
        bool archived, pinned, muted;
    };
    struct Case {
        const char *name;
        Flags before;
        // Returns the base class because the three kinds of request are answered by different
        // classes. The loop needs no more than the error.
        std::function<std::shared_ptr<Response>()> send;
        Flags after;
    };
    // Gives back a function that sends the request later, once the case's starting flags are in
    // place. The inner function copies the value, because the parameter no longer exists when the
    // loop calls it.
    const auto archive = [&](bool value) {
        return [this, roomId, value] { return run<Response>(m_ann, SetRoomArchivedRequest(1, roomId, value)); };
    };
    const auto pin = [&](bool value) {
        return [this, roomId, value] { return run<Response>(m_ann, SetRoomPinnedRequest(1, roomId, value)); };
    };
    const auto mute = [&](bool value) {
        return
            [this, roomId, value] { return run<Response>(m_ann, SetRoomNotificationsMutedRequest(1, roomId, value)); };
    };
    // Archived and pinned exclude each other, and a request for either one clears the other,
    // whichever value it carries. Un-archiving {false, true, true} thus gives {false, false,
    // true}: the pin goes although the room was not archived, and the muting stays. Muting is
    // independent of both, so {true, false, false} becomes {true, false, true}.
    const Case cases[] = {
        {"archiving a pinned room unpins it", {false, true, false}, archive(true), {true, false, false}},
        {"un-archiving a pinned room unpins it", {false, true, true}, archive(false), {false, false, true}},
        {"pinning an archived room un-archives it", {true, false, false}, pin(true), {false, true, false}},
        {"unpinning un-archives", {true, true, false}, pin(false), {false, false, false}},
        {"muting touches nothing else", {true, false, false}, mute(true), {true, false, true}},
        {"unmuting", {false, true, true}, mute(false), {false, true, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All three flags are written for each case, so no case depends on what the one before it
        // left. This goes through the engine and can therefore store archived and pinned together,
        // the start of the unpinning case.
        setMembership(m_ann, roomId, [&](UserToRoomRelationProperties &p) {
            p.setIsArchived(c.before.archived);
            p.setIsPinned(c.before.pinned);
            p.setIsNotificationsMuted(c.before.muted);
        });
        const auto response = c.send();
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->error().errorCode(), 0);
        const UserToRoomRelationProperties after = membership(m_ann, roomId).properties();
        EXPECT_EQ(after.isArchived(), c.after.archived);
        EXPECT_EQ(after.isPinned(), c.after.pinned);
        EXPECT_EQ(after.isNotificationsMuted(), c.after.muted);
        // Ann moderates this room as its creator. The flag sits in the same properties, so a
        // handler that built them afresh would lose it.
        EXPECT_TRUE(after.isModerator());
    }

    // Bob is not a member, and there is no membership to hold the pin. The request must fail and
    // not create one.
    const auto outside = run<SetRoomPinnedResponse>(m_bob, SetRoomPinnedRequest(2, roomId, true));
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->error().errorText(),
              QStringLiteral("UserToRoomRelation not found by userId=%1 and roomId=%2.").arg(m_bob).arg(roomId));
}

// ---------------------------------------------------------------------------------------------------------------
// The users-to-rooms chart

TEST_F(RoomRequestHandlersTest, TheChartIsSentWholeUnlessTheClientsChecksumIsCurrent)
{
    const qint64 roomId = publicRoom({m_bob});

    // An empty checksum matches no chart, so this is how a client without a copy asks for
    // everything. The request id is 0 here and has to come back like any other.
    const auto whole = run<UsersToRoomsChartResponse>(m_ann, UsersToRoomsChartRequest(0, QByteArray()));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->requestId(), 0u);
    const UsersToRoomsChart chart = whole->chart();
    ASSERT_FALSE(chart.isNull());
    EXPECT_EQ(chart.targetUserId(), m_ann);
    // Only users who share a room with ann are listed, besides herself. Carol and the
    // administrator exist as well but are missing here, as they are in none of her rooms.
    EXPECT_EQ(chart.userIdToLastModifiedPairs().keys(), QList<qint64>({m_ann, m_bob}));
    EXPECT_EQ(chart.roomIdToLastModifiedPairs().keys(), QList<qint64>({roomId}));
    EXPECT_EQ(chart.userToRoomRelations().size(), 2);

    // A null chart in the answer means that the client's copy is still good. It is told from an
    // error or a lost answer by the response being there with the right request id.
    const auto current = run<UsersToRoomsChartResponse>(m_ann, UsersToRoomsChartRequest(8, chart.checksum()));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->requestId(), 8u);
    EXPECT_TRUE(current->chart().isNull());

    // A changed membership of ann's room makes the same checksum stale.
    setMembership(m_bob, roomId, [](UserToRoomRelationProperties &p) { p.setIsPinned(true); });
    // Sends the checksum that was current a moment ago. Bob's pin is the only thing that changed,
    // so the checksum must cover the properties of other members and not just who belongs to which
    // room.
    const auto stale = run<UsersToRoomsChartResponse>(m_ann, UsersToRoomsChartRequest(9, chart.checksum()));
    ASSERT_NE(stale, nullptr);
    EXPECT_FALSE(stale->chart().isNull());
    EXPECT_NE(stale->chart().checksum(), chart.checksum());
}

TEST_F(RoomRequestHandlersTest, AnAdministratorsChartListsEveryUserButOnlyHisOwnRooms)
{
    const qint64 annsRoom = publicRoom({m_bob});
    // The administrator needs a room of his own, or an empty list of rooms would pass as well as a
    // rightly filtered one.
    const auto admins = run<CreatePublicRoomResponse>(m_admin, CreatePublicRoomRequest(1, QStringLiteral("admins")));
    ASSERT_NE(admins, nullptr);

    const auto chart = run<UsersToRoomsChartResponse>(m_admin, UsersToRoomsChartRequest(1, QByteArray()));
    ASSERT_NE(chart, nullptr);
    // All four users appear, though he shares a room with none of the others. Compare ann's chart
    // in the test above, which has only the members of her rooms.
    EXPECT_EQ(chart->chart().userIdToLastModifiedPairs().keys(), QList<qint64>({m_ann, m_bob, m_carol, m_admin}));
    EXPECT_EQ(chart->chart().roomIdToLastModifiedPairs().keys(), QList<qint64>({admins->createdRoomId()}));
    EXPECT_FALSE(chart->chart().roomIdToLastModifiedPairs().contains(annsRoom));

    // Carol has no rooms: only herself.
    const auto lonely = run<UsersToRoomsChartResponse>(m_carol, UsersToRoomsChartRequest(2, QByteArray()));
    ASSERT_NE(lonely, nullptr);
    // Without a room the chart is still not empty: it holds the requester, so it can be told from
    // the null chart that means no change.
    EXPECT_EQ(lonely->chart().userIdToLastModifiedPairs().keys(), QList<qint64>({m_carol}));
    EXPECT_TRUE(lonely->chart().roomIdToLastModifiedPairs().isEmpty());
    EXPECT_TRUE(lonely->chart().userToRoomRelations().isEmpty());
}

// ---------------------------------------------------------------------------------------------------------------
// Room pictures

// The checksum as a client computes it over its cache: one record of room id and last-modified time per picture.
QByteArray expectedPicturesChecksum(const QList<std::pair<qint64, qint64>> &pictures)
{
    // The pictures are written in the order given, and the order changes the hash. A caller with
    // more than one picture would have to list them as the server does; the tests here pass one at
    // most.
    QByteArray records;
    for (const auto &[roomId, lastModified] : pictures) {
        // Eight bytes of room id, then eight of time, both with the lowest byte first whatever the
        // machine. Room 5 changed at 20 gives 5 and seven zeros, then 20 and seven zeros.
        char record[16];
        qToLittleEndian<qint64>(roomId, record);
        qToLittleEndian<qint64>(lastModified, record + 8);
        // The length has to be passed, since the record is full of zero bytes and would end at the
        // first of them if taken as text.
        records.append(record, sizeof record);
    }
    // With no pictures this is the hash of zero bytes, which is a full SHA-1 value and not an
    // empty array. The server has to answer the same for a user without pictures.
    return QCryptographicHash::hash(records, QCryptographicHash::Sha1);
}

TEST_F(RoomRequestHandlersTest, APictureIsSentUnlessTheClientsCopyIsCurrentAndOnlyToMembers)
{
    const qint64 roomId = publicRoom({m_bob});
    using Status = RoomPictureResponse::Status;
    // The last argument is the time of the client's own copy, with 0 for a client that has none.
    const auto lookup = [&](qint64 userId, qint64 lastModified) {
        return run<RoomPictureResponse>(userId, RoomPictureRequest(5, roomId, lastModified));
    };

    const auto none = lookup(m_bob, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->status(), Status::StatusNotFound);

    EXPECT_EQ(errorOf<SetRoomPictureResponse>(
                  m_ann, SetRoomPictureRequest(1, roomId, QByteArray("png bytes"), RoomPictureProperties())),
              QString());
    // The request carries no time, so the one given to the picture is asked from the engine. The
    // value -1 would mean that there is no picture, and the cases below would then compare
    // nothing.
    const qint64 stamp = engine()->roomPictureEngine()->roomPictureLastModifiedByRoomId(roomId);
    ASSERT_NE(stamp, -1);

    // The client's time is compared for being equal and not for being later: stamp + 1 still gets
    // the picture, so a client whose copy bears a wrong time is set right. Carol is outside the
    // room and gets the answer for a missing picture even with the exact time, so she cannot learn
    // from it that there is one.
    const struct {
        const char *name;
        qint64 userId;
        qint64 clientStamp;
        Status status;
    } cases[] = {
        {"no copy", m_bob, 0, Status::CreatedOrUpdated},
        {"current copy", m_bob, stamp, Status::StatusNotModified},
        {"a later time", m_bob, stamp + 1, Status::CreatedOrUpdated},
        {"an outsider", m_carol, 0, Status::StatusNotFound},
        {"an outsider who knows the time", m_carol, stamp, Status::StatusNotFound},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = lookup(c.userId, c.clientStamp);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->requestId(), 5u);
        EXPECT_EQ(answer->roomId(), roomId);
        EXPECT_EQ(answer->status(), c.status);
        // The bytes travel only when the client needs them. In the other two answers the picture
        // is there but its data is empty.
        EXPECT_EQ(answer->roomPicture().imageData(),
                  c.status == Status::CreatedOrUpdated ? QByteArray("png bytes") : QByteArray());
    }

    // Empty bytes remove it.
    EXPECT_EQ(errorOf<SetRoomPictureResponse>(m_ann, SetRoomPictureRequest(2, roomId, QByteArray(), {})), QString());
    // -1 again, the sign for no picture: the record itself is gone, not merely its bytes.
    EXPECT_EQ(engine()->roomPictureEngine()->roomPictureLastModifiedByRoomId(roomId), -1);
    EXPECT_EQ(errorOf<SetRoomPictureResponse>(m_ann, SetRoomPictureRequest(3, 999, QByteArray("x"), {})),
              QStringLiteral("Room not found by roomId=999."));
}

TEST_F(RoomRequestHandlersTest, ThePicturesChecksumCoversThePicturesOfTheRequestersRoomsOnly)
{
    // The replacement text is no possible hash, so a missing answer cannot be taken for a checksum
    // that happens to match.
    const auto checksum = [&](qint64 userId) {
        const auto answer = run<RoomPicturesChecksumResponse>(userId, RoomPicturesChecksumRequest(3));
        return answer ? answer->roomPicturesChecksum() : QByteArray("no response");
    };
    // Bob is in no room yet. The next check, made when he has two rooms without pictures, expects
    // the same value: a room without a picture adds no record.
    EXPECT_EQ(checksum(m_bob), expectedPicturesChecksum({}));

    const qint64 withPicture = publicRoom({m_bob});
    publicRoom({m_bob}); // without one
    const auto carols = run<CreatePublicRoomResponse>(m_carol, CreatePublicRoomRequest(1, QStringLiteral("carol's")));
    ASSERT_NE(carols, nullptr);
    EXPECT_EQ(checksum(m_bob), expectedPicturesChecksum({}));

    // The pictures are written through the engine and not by requests, because only so can the
    // test choose the last-modified times that the expected checksum is worked out from.
    RoomPictureEngine *pictures = engine()->roomPictureEngine();
    EXPECT_FALSE(
        pictures->createOrUpdateRoomPicture(RoomPicture(withPicture, QByteArray("a"), {}, 10, 20)).isRefused());
    EXPECT_EQ(checksum(m_bob), expectedPicturesChecksum({{withPicture, 20}}));
    EXPECT_FALSE(
        pictures->createOrUpdateRoomPicture(RoomPicture(withPicture, QByteArray("b"), {}, 10, 30)).isRefused());
    const QByteArray mine = checksum(m_bob);
    // The new picture replaces the old one, so there is one record with the time 30 and not a
    // second beside the one with 20.
    EXPECT_EQ(mine, expectedPicturesChecksum({{withPicture, 30}}));
    EXPECT_FALSE(pictures->createOrUpdateRoomPicture(RoomPicture(carols->createdRoomId(), QByteArray("c"), {}, 10, 40))
                     .isRefused());
    // Carol's room now has a picture too, but bob is not in it. If it counted, his client could
    // never reach the same value from the pictures it is allowed to hold.
    EXPECT_EQ(checksum(m_bob), mine);
}

// ---------------------------------------------------------------------------------------------------------------
// What the other members' clients receive

TEST_F(RoomRequestHandlersTest, TheOtherMembersClientsHearOfTheChanges)
{
    // The server core's fan-out of engine changes, as the running server has it.
    if (!server()->findChild<EngineEventHandler *>())
        new EngineEventHandler(server(), server());
    // Both clients are connected before the room exists, so bob's gets the events of its creation,
    // and carol's would show any event sent to somebody outside the room.
    const LoggedInClient bob = listeningClient(m_bob);
    const LoggedInClient carol = listeningClient(m_carol);
    const qint64 roomId = publicRoom({m_bob});
    ASSERT_TRUE(waitFor([&] { return countOf<DataSyncRequiredEvent>(bob) > 0; }));
    // The burst of the room's creation is over: nothing of it waits to be sent, and a marker sent behind what was
    // sent has arrived.
    const auto *handler = server()->findChild<EngineEventHandler *>();
    // The sender gathers users and tells them later, so the first event received need not be the
    // last. The marker may be sent only when nobody is waiting any more; otherwise a late event
    // could still follow it.
    ASSERT_TRUE(waitFor([&] { return !handler->dataSyncRequiredEventSender()->hasPendingUserIds(); }));
    // An event of another kind, sent on the same connection. As the connection keeps the order,
    // its arrival means that everything sent before it has been received as well.
    bob.connection->sendToClient(ServerErrorEvent(QStringLiteral("marker")));
    ASSERT_TRUE(waitFor([&] { return countOf<ServerErrorEvent>(bob) > 0; }));
    // The count to be exceeded by the rename. Taken any earlier, it would let a late event from
    // the room's creation pass for the one the rename should cause.
    const qsizetype before = countOf<DataSyncRequiredEvent>(bob);

    EXPECT_EQ(errorOf<RenamePublicRoomResponse>(m_ann, RenamePublicRoomRequest(1, roomId, QStringLiteral("renamed"))),
              QString());
    EXPECT_TRUE(waitFor([&] { return countOf<DataSyncRequiredEvent>(bob) > before; }));

    EXPECT_EQ(errorOf<SetRoomPictureResponse>(
                  m_ann, SetRoomPictureRequest(2, roomId, QByteArray("picture"), RoomPictureProperties())),
              QString());
    // A picture has an event of its own that brings the picture with it, so bob's client is told
    // which room it belongs to without asking again.
    const auto picture = waitForMessage<RoomPictureChangedEvent>(bob);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->roomPicture().roomId(), roomId);

    // Carol is added: she hears of it too, as the member she now is.
    EXPECT_EQ(countOf<DataSyncRequiredEvent>(carol), 0);
    // Carol had received nothing up to here, neither for the rename nor for the picture, so the
    // event awaited next can only come from her being added.
    EXPECT_EQ(errorOf<AddUserToPublicRoomResponse>(m_ann, AddUserToPublicRoomRequest(3, m_carol, roomId)), QString());
    EXPECT_NE(waitForMessage<DataSyncRequiredEvent>(carol), nullptr);
}

// The whole road: a client's request through the processor, its permission check and the handler.
TEST_F(RoomRequestHandlersTest, AClientCreatesARoomAndListsItThroughTheProcessor)
{
    // This time there is a real connection and session, and the requests go out with call().
    // Nothing is handed to a handler directly as in run().
    const LoggedInClient ann = loggedInClient(m_ann);
    const auto created = call<CreatePublicRoomResponse>(ann, CreatePublicRoomRequest(31, QStringLiteral(" Team ")));
    ASSERT_NE(created, nullptr);
    // Fatal, because the next two requests use the new room's id. The error text is printed, as a
    // refusal on the way would otherwise show only a number.
    ASSERT_EQ(created->error().errorCode(), 0) << created->error().errorText().toStdString();
    const auto chart = call<UsersToRoomsChartResponse>(ann, UsersToRoomsChartRequest(32, QByteArray()));
    ASSERT_NE(chart, nullptr);
    // The chart gives the ids of the rooms and not their names, which is why a client goes on to
    // ask for the rooms by id, as the next request does.
    EXPECT_EQ(chart->chart().roomIdToLastModifiedPairs().keys(), QList<qint64>({created->createdRoomId()}));
    const auto rooms = call<RoomsByRoomIdsResponse>(ann, RoomsByRoomIdsRequest(33, {created->createdRoomId()}));
    ASSERT_NE(rooms, nullptr);
    // The size must be checked first, since first() below may not be called on an empty list.
    ASSERT_EQ(rooms->rooms().size(), 1);
    EXPECT_EQ(rooms->rooms().rooms().first().roomName(), QStringLiteral("Team"));
}

} // namespace
