/*
 * Checks who learns of a change made in the engine: which clients receive which network events,
 * which sessions end because of it, and which sessions get a push. The tests run a server from the
 * fixture, connect clients to sessions, change something through the engines and then call
 * drain(), which returns what reached each client since the call before. Because drain() remembers
 * its position per connection, a test drains once after its preparations and again after the
 * change it examines. A derived fixture lengthens the data sync intervals so that bursts can be
 * timed, and a recording sender stands in for real pushes.
 */
#include "server_fixture.h"

#include "attachment_engine.h"
#include "attachment_engine_events.h"
#include "data_sync_required_event_sender.h"
#include "directory_server_options_changed_event.h"
#include "engine_event_handler.h"
#include "firebase_options_changed_event.h"
#include "log_capture.h"
#include "network_message.h"
#include "presence_status_manager.h"
#include "push_notification_sender.h"
#include "room_engine.h"
#include "room_picture_changed_event.h"
#include "room_picture_engine.h"
#include "server_error_event.h"
#include "server_property_engine.h"
#include "server_push_notification_options_changed_event.h"
#include "smtp_server_options_changed_event.h"
#include "tcp_connection.h"
#include "test_timing.h"
#include "text_message_changed_event.h"
#include "text_message_engine.h"
#include "user_engine.h"
#include "user_picture_changed_event.h"
#include "user_picture_engine.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "user_to_room_relation_engine.h"
#include "user_to_room_relation_set.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

#include <functional>

using client_server_protocol::DirectoryServerOptionsChangedEvent;
using client_server_protocol::FirebaseOptionsChangedEvent;
using client_server_protocol::NetworkMessage;
using client_server_protocol::NetworkMessageType;
using client_server_protocol::RoomPictureChangedEvent;
using client_server_protocol::ServerErrorEvent;
using client_server_protocol::ServerPushNotificationOptionsChangedEvent;
using client_server_protocol::SmtpServerOptionsChangedEvent;
using client_server_protocol::TextMessageChangedEvent;
using client_server_protocol::UserPictureChangedEvent;

namespace {

// Ann (two sessions) and bob share room "one"; carl is in no room; root is an administrator in no room.
class EngineEventHandlerTest : public ServerFixture
{
protected:
    // The base set-up has to run first, since server() and the insert helpers are used right after
    // it. The ids are kept rather than the objects, because the tests change users and rooms and
    // read the current state back from the engines.
    void SetUp() override
    {
        ServerFixture::SetUp();
        m_handler = server()->engineEventHandler();
        m_ann = insertUser(QStringLiteral("ann")).userId();
        m_bob = insertUser(QStringLiteral("bob")).userId();
        m_carl = insertUser(QStringLiteral("carl")).userId();
        // The second argument makes root an administrator. Root gets no membership below, so what
        // reaches root in a test comes from being an administrator and not from sharing a room.
        m_root = insertUser(QStringLiteral("root"), true).userId();
        m_room = insertRoom(QStringLiteral("one")).roomId();
        addMember(m_ann, m_room);
        addMember(m_bob, m_room);
    }

    DataSyncRequiredEventSender *dataSync() const { return m_handler->dataSyncRequiredEventSender(); }

    // A client of a new session of the user, past its handshake.
    Client connectUser(qint64 userId, ClientType::Value clientType = ClientType::Windows)
    {
        return connectToSession(createSession(userId, clientType), 1);
    }

    // This overload hides the one-argument version of the base class, hence the qualified call
    // inside. The protocol version is set directly on the server's side of the connection, so no
    // client message is needed to agree on it.
    Client connectToSession(UserSession *session, int protocolVersion)
    {
        Client client = ServerFixture::connectToSession(session);
        client.connection->setClientProtocolVersion(protocolVersion);
        return client;
    }

    // What each client received since the previous call, in order, of the events that engine changes cause (what
    // sessions coming and going cause is left out): a marker sent to every client closes what came before it.
    QList<QList<std::shared_ptr<NetworkMessage>>> drain(const QList<Client> &clients)
    {
        processEvents(); // the changes of text messages go out at the end of the turn
        // Data sync events are sent by a delayed pass, not at the change itself. Sending the
        // markers before that pass has run would put its events behind the marker, and they would
        // be counted for the next call.
        EXPECT_TRUE(waitFor([this] { return !dataSync()->hasPendingUserIds(); }));
        for (const Client &client : clients)
            client.connection->sendToClient(ServerErrorEvent(QStringLiteral("marker")));
        QList<QList<std::shared_ptr<NetworkMessage>>> result;
        for (const Client &client : clients) {
            // Waits for one marker more than the last call counted on this connection. On a first
            // call the stored count is 0 and one marker is enough; on the third call it is 2 and a
            // third marker must arrive. What the server sent to this client before the marker has
            // then arrived too, as the connection keeps the order.
            EXPECT_TRUE(waitFor([&] {
                const auto messages = received(client);
                return std::count_if(messages.cbegin(), messages.cend(), [](const auto &message) {
                           return message->type() == NetworkMessageType::ServerErrorEvent;
                       }) > m_markers.value(client.connection.data());
            }));
            // This is the whole history of the client and not just the new part, so the loop below
            // counts markers from the start to find where the last call stopped.
            const auto messages = received(client);
            QList<std::shared_ptr<NetworkMessage>> since;
            qsizetype markers = 0;
            for (const auto &message : messages) {
                if (message->type() == NetworkMessageType::ServerErrorEvent) {
                    ++markers;
                    continue;
                }
                // Keeps what lies behind the last marker already seen. With a stored count of 1,
                // messages before the first marker have markers == 0 and are skipped, those
                // between the first and second are kept, and those behind the second are left for
                // the next call, which starts from 2.
                if (markers == m_markers.value(client.connection.data()) && !isAboutSessions(message->type()))
                    since.append(message);
            }
            // Stored only after the loop, because the comparison above needs the old count for the
            // whole history. A client that was never drained has no entry and reads as 0, so its
            // first drain returns everything since it connected.
            m_markers[client.connection.data()] = markers;
            result.append(since);
        }
        return result;
    }

    // Works by exclusion: a type that isn't in the set counts as session traffic and drain() drops
    // it silently. An event type newly sent for engine changes must be added here, or tests
    // expecting it will see nothing and tests expecting silence will pass without proving it.
    static bool isAboutSessions(NetworkMessageType type)
    {
        using T = NetworkMessageType;
        // The types are held as plain integers, the same form that types() returns and the
        // expected lists use. The marker type is absent on purpose: drain() handles it before it
        // asks here.
        static const QSet<int> engineChangeTypes{
            T::UserPictureChangedEvent, T::RoomPictureChangedEvent, T::TextMessageCreatedEvent,
            T::TextMessageChangedEvent, T::TextMessageDeletedEvent, T::AttachmentCreatedEvent,
            T::AttachmentChangedEvent, T::AttachmentDeletedEvent, T::DataSyncRequiredEvent,
            T::BasicGlobalPermissionsChangedEvent, T::BasicPublicRoomPermissionsChangedEvent,
            T::BasicPrivateRoomPermissionsChangedEvent, T::ServerPushNotificationOptionsChangedEvent,
            T::FirebaseOptionsChangedEvent, T::DirectoryServerOptionsChangedEvent, T::SmtpServerOptionsChangedEvent,
            T::WebClientOptionsChangedEvent};
        return !engineChangeTypes.contains(type.toInt());
    }

    // Reduces messages to their type numbers, so that a whole sequence, including its order and
    // repeated events, can be compared with one expected list.
    static QList<int> types(const QList<std::shared_ptr<NetworkMessage>> &messages)
    {
        QList<int> result;
        for (const auto &message : messages)
            result.append(message->type().toInt());
        return result;
    }

    // Creates the message through the engine, so the usual engine events follow and connected
    // members of the room will hear of it. The message is then read back by its id, which gives
    // the callers the stored state, with the fields the engine filled in, to edit or compare.
    TextMessage writeMessage(qint64 userId, const QString &text = QStringLiteral("hello"))
    {
        TextMessageEngine *messages = engine()->textMessageEngine();
        const qint64 id = messages
                              ->createTextMessageFromFields(userId, m_room, 0, TextMessageType::Regular,
                                                            TextMarkupType::TextPlain, text, TextMessageProperties())
                              .value();
        return messages->textMessageByTextMessageId(id);
    }

    EngineEventHandler *m_handler = nullptr;
    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_carl = 0;
    qint64 m_root = 0;
    qint64 m_room = 0;
    // How many markers each connection had received at the end of its last drain(). The pointer
    // serves only as a key and is never followed through this table.
    QHash<const TcpConnection *, qsizetype> m_markers;
};

// The cases run in order on one server and build on each other: the room is renamed before carl
// joins, and carl must have joined before he can leave. Moving or removing a case can change what
// later ones should expect.
TEST_F(EngineEventHandlerTest, EachChangeReachesTheClientsConcerned)
{
    const Client ann1 = connectUser(m_ann);
    const Client ann2 = connectUser(m_ann, ClientType::Android);
    const Client bob = connectUser(m_bob);
    const Client carl = connectUser(m_carl);
    const Client root = connectUser(m_root);
    const QList<Client> clients{ann1, ann2, bob, carl, root};
    drain(clients);

    // Several cases work on this message and its attachment. The attachment "a.txt" is updated and
    // later deleted, while "b" is added in between and stays; that is why the deletion of the
    // message is expected to bring exactly one attachment deletion before its own event.
    const TextMessage message = writeMessage(m_bob, QStringLiteral("first"));
    const Attachment attachment =
        engine()->attachmentEngine()->createAttachment(message.textMessageId(), QStringLiteral("a.txt"), 10);
    // Throws away the events of creating the message and the attachment, so that the first case
    // sees only its own.
    drain(clients);

    using T = NetworkMessageType;
    const QList<int> none;
    const QList<int> sync{T::DataSyncRequiredEvent};
    // Each case names a change, makes it and lists the expected event types per client. Ann's two
    // sessions have their own columns, because an event for a user must reach each connected
    // session and not just one of them.
    const struct {
        const char *change;
        std::function<void()> make;
        // ann1, ann2, bob, carl, root
        QList<QList<int>> received;
    } cases[] = {
        {"a message",
         [&] { writeMessage(m_ann); },
         {{T::TextMessageCreatedEvent}, {T::TextMessageCreatedEvent}, {T::TextMessageCreatedEvent}, none, none}},
        {"an edited message",
         [&] {
             // The edit is made on a copy that keeps the id, which is how the engine finds the
             // stored message. Later cases use only the id of the original, so its outdated text
             // does no harm.
             TextMessage edited = message;
             edited.setText(QStringLiteral("edited"));
             EXPECT_FALSE(engine()->textMessageEngine()->updateTextMessage(edited).isRefused());
         },
         {{T::TextMessageChangedEvent}, {T::TextMessageChangedEvent}, {T::TextMessageChangedEvent}, none, none}},
        {"an attachment update",
         [&] {
             engine()->attachmentEngine()->updateAttachmentState(attachment.attachmentId(),
                                                                 AttachmentState::ReadyForDownloadFromServerToClient);
         },
         {{T::AttachmentChangedEvent}, {T::AttachmentChangedEvent}, {T::AttachmentChangedEvent}, none, none}},
        {"a new attachment",
         [&] { engine()->attachmentEngine()->createAttachment(message.textMessageId(), QStringLiteral("b"), 5); },
         {{T::AttachmentCreatedEvent}, {T::AttachmentCreatedEvent}, {T::AttachmentCreatedEvent}, none, none}},
        {"an attachment deletion",
         [&] { engine()->attachmentEngine()->deleteAttachmentByAttachmentId(attachment.attachmentId()); },
         {{T::AttachmentDeletedEvent}, {T::AttachmentDeletedEvent}, {T::AttachmentDeletedEvent}, none, none}},
        {"a deleted message",
         [&] { engine()->textMessageEngine()->deleteTextMessageByTextMessageId(message.textMessageId()); },
         // The attachment left on it goes first.
         {{T::AttachmentDeletedEvent, T::TextMessageDeletedEvent},
          {T::AttachmentDeletedEvent, T::TextMessageDeletedEvent},
          {T::AttachmentDeletedEvent, T::TextMessageDeletedEvent},
          none,
          none}},
        {"ann's picture",
         [&] { EXPECT_FALSE(engine()->userPictureEngine()->createOrUpdateUserPicture(m_ann, "png", {}).isRefused()); },
         {{T::UserPictureChangedEvent},
          {T::UserPictureChangedEvent},
          {T::UserPictureChangedEvent},
          none,
          {T::UserPictureChangedEvent}}},
        {"carl's picture",
         [&] { EXPECT_FALSE(engine()->userPictureEngine()->createOrUpdateUserPicture(m_carl, "png", {}).isRefused()); },
         {none, none, none, none, {T::UserPictureChangedEvent}}},
        {"the room's picture",
         [&] { EXPECT_FALSE(engine()->roomPictureEngine()->createOrUpdateRoomPicture(m_room, "png", {}).isRefused()); },
         {{T::RoomPictureChangedEvent}, {T::RoomPictureChangedEvent}, {T::RoomPictureChangedEvent}, none, none}},
        {"the room renamed",
         [&] {
             // A renamed room has no event of its own here: the members are told to synchronize
             // their data instead. Root is an administrator but not a member and hears nothing,
             // unlike with the change of a user's picture.
             Room room = engine()->roomEngine()->roomByRoomId(m_room);
             room.setRoomName(QStringLiteral("uno"));
             EXPECT_FALSE(engine()->roomEngine()->updateRoom(room).isRefused());
         },
         {sync, sync, sync, none, none}},
        {"carl joins",
         [&] {
             // The newcomer and the members already there all need new data, so carl is expected
             // to get a data sync along with ann's two sessions and bob.
             EXPECT_FALSE(
                 engine()
                     ->userToRoomRelationEngine()
                     ->createUserToRoomRelation(UserToRoomRelation(m_carl, m_room, UserToRoomRelationProperties()))
                     .isRefused());
         },
         {sync, sync, sync, sync, none}},
        {"carl leaves",
         [&] {
             // By the time the engine reports the removal carl is no longer a member, yet he still
             // has to learn that the room is gone for him. He is therefore expected among the
             // receivers, together with those who stay.
             EXPECT_FALSE(engine()
                              ->userToRoomRelationEngine()
                              ->deleteUserToRoomRelationByUserIdAndRoomId(m_carl, m_room)
                              .isRefused());
         },
         // The users to notify of a removal are the room mates the leaver had.
         {sync, sync, sync, sync, none}},
        {"the basic permissions",
         [&] { engine()->serverPropertyEngine()->setBasicGlobalPermissions(GlobalPermissions()); },
         {{T::BasicGlobalPermissionsChangedEvent},
          {T::BasicGlobalPermissionsChangedEvent},
          {T::BasicGlobalPermissionsChangedEvent},
          {T::BasicGlobalPermissionsChangedEvent},
          {T::BasicGlobalPermissionsChangedEvent}}},
        {"the web client options",
         [&] { engine()->serverPropertyEngine()->setWebClientOptions(WebClientOptions(true, false)); },
         {none, none, none, none, {T::WebClientOptionsChangedEvent}}},
        {"read marks",
         [&] { engine()->textMessageEngine()->markTextMessagesInRoomAsRead(m_room, m_bob); },
         {none, none, none, none, none}},
    };
    // Draining after each change ties the events to the case that caused them; an event that came
    // too late would show up as a failure of the following case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        c.make();
        const auto got = drain(clients);
        // Clients, drained lists and expected lists share one order, so the index alone tells
        // whose events differ: 0 and 1 are ann's sessions, 2 is bob, 3 is carl and 4 is root.
        for (qsizetype i = 0; i < clients.size(); ++i)
            EXPECT_EQ(types(got[i]), c.received[i]) << "client " << i;
    }
}

// The changes of one turn go out at its end, one event per message with the message's latest state, in the order of
// the messages' first changes; nobody outside the room hears of them.
TEST_F(EngineEventHandlerTest, TheChangesOfOneMessageInATurnGoOutAsOneEventWithItsLatestState)
{
    const Client ann1 = connectUser(m_ann);
    const Client ann2 = connectUser(m_ann, ClientType::Android);
    const Client bob = connectUser(m_bob);
    const Client carl = connectUser(m_carl);
    const QList<Client> clients{ann1, ann2, bob, carl};
    // Both messages are created and drained beforehand. Otherwise their creation events would mix
    // with the change events that this test counts.
    const TextMessage first = writeMessage(m_ann, QStringLiteral("first"));
    const TextMessage second = writeMessage(m_bob, QStringLiteral("second"));
    drain(clients);

    // From here to the next drain() nothing runs the event loop, so the changes belong to one
    // turn. The first message changes three times (its text, bob's read time 1000 and ann's read
    // time 3000) and the second once (bob's 2000), and these four changes must come out as two
    // events.
    TextMessageEngine *messages = engine()->textMessageEngine();
    TextMessage edited = first;
    edited.setText(QStringLiteral("edited"));
    EXPECT_FALSE(messages->updateTextMessage(edited).isRefused());
    EXPECT_FALSE(
        messages->setTextMessageReadTimestamps(m_bob, {{first.textMessageId(), 1000}, {second.textMessageId(), 2000}})
            .isRefused());
    EXPECT_FALSE(messages->setTextMessageReadTimestamps(m_ann, {{first.textMessageId(), 3000}}).isRefused());
    // Read after the last change and before the events go out. The events have to equal these
    // states as a whole, so one that carried an intermediate state, for example without ann's read
    // time, would fail.
    const TextMessage firstLatest = messages->textMessageByTextMessageId(first.textMessageId());
    const TextMessage secondLatest = messages->textMessageByTextMessageId(second.textMessageId());
    // Makes sure the changes really took effect before the events are judged: the text is the
    // edited one, and there are two read times, one of bob and one of ann. Without this, events
    // with an unchanged message could pass the comparison.
    ASSERT_EQ(firstLatest.text(), QStringLiteral("edited"));
    ASSERT_EQ(firstLatest.properties().textMessageReadTimestamps().size(), 2);

    const auto got = drain(clients);
    // Covers the clients of the room's members, which are ann's two and bob's. Index 3 is carl,
    // who is checked after the loop.
    for (qsizetype i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(got[i].size(), 2);
        // The first message was edited before the second was marked as read, so its event comes
        // first, even though its last change was made after the second message's only one.
        const auto *firstEvent = dynamic_cast<const TextMessageChangedEvent *>(got[i][0].get());
        const auto *secondEvent = dynamic_cast<const TextMessageChangedEvent *>(got[i][1].get());
        ASSERT_TRUE(firstEvent && secondEvent);
        EXPECT_EQ(firstEvent->textMessage(), firstLatest);
        EXPECT_EQ(secondEvent->textMessage(), secondLatest);
    }
    EXPECT_TRUE(got[3].isEmpty());
}

// A message changed and then deleted in one turn, also by the deletion of its room's history or of its author, gets
// no change after its deletion; a message written again under the id of a deleted one gets its own new state.
TEST_F(EngineEventHandlerTest, AMessageDeletedInTheTurnOfItsChangeGetsNoChangeAfterItsDeletion)
{
    const Client ann = connectUser(m_ann);
    const Client bob = connectUser(m_bob);
    drain({ann, bob});

    TextMessageEngine *messages = engine()->textMessageEngine();
    using T = NetworkMessageType;
    const QList<int> sync{T::DataSyncRequiredEvent};
    // Each case removes a message that has an unsent change waiting. Clearing the history is
    // expected to show as a single data sync instead of a deletion event per message, and the
    // waiting change must not appear beside it.
    const struct {
        const char *deletion;
        std::function<void(const TextMessage &)> remove;
        QList<int> received;
    } cases[] = {
        {"the message", [&](const TextMessage &m) { messages->deleteTextMessageByTextMessageId(m.textMessageId()); },
         {T::TextMessageDeletedEvent}},
        {"the room's history",
         [&](const TextMessage &) { engine()->roomEngine()->clearChatHistory(m_room, TimeRange(0, 1LL << 60)); },
         sync},
        {"the message, written again at once",
         [&](const TextMessage &m) {
             // The id is deleted, created again from the old copy and then edited, all in one
             // turn. Clients must see exactly deletion, creation and one change; a second change
             // event would mean that the one waiting from before the deletion had survived.
             messages->deleteTextMessageByTextMessageId(m.textMessageId());
             messages->createOrUpdateTextMessages({m});
             TextMessage again = m;
             again.setText(QStringLiteral("again"));
             EXPECT_FALSE(messages->updateTextMessage(again).isRefused());
         },
         {T::TextMessageDeletedEvent, T::TextMessageCreatedEvent, T::TextMessageChangedEvent}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.deletion);
        // Each case gets a message of its own, since the case before has removed its message. The
        // drain takes away the creation event.
        const TextMessage message = writeMessage(m_bob);
        drain({ann, bob});
        // Leaves a change waiting for the end of the turn. The removal follows without running the
        // event loop in between, which is the situation under test.
        EXPECT_FALSE(messages->setTextMessageReadTimestamps(m_ann, {{message.textMessageId(), 1000}}).isRefused());
        c.remove(message);
        const auto got = drain({ann, bob});
        for (const auto &received : got)
            EXPECT_EQ(types(received), c.received);
        // Only the case that writes the message again ends with a change event. Its text shows
        // whether the event describes the new message or the state from before the deletion.
        // Calling last() relies on each case expecting at least one event.
        if (c.received.last() == T::TextMessageChangedEvent) {
            const auto *changed = dynamic_cast<const TextMessageChangedEvent *>(got[0].last().get());
            ASSERT_NE(changed, nullptr);
            EXPECT_EQ(changed->textMessage().text(), QStringLiteral("again"));
        }
    }
}

// Deleting a picture is announced with the same event type as setting one. The client recognizes
// the deletion by the empty image data, while the user or room id still says whose picture is
// gone.
TEST_F(EngineEventHandlerTest, DeletedPicturesArriveWithoutImageData)
{
    const Client ann = connectUser(m_ann);
    EXPECT_FALSE(engine()->userPictureEngine()->createOrUpdateUserPicture(m_ann, "png", {}).isRefused());
    EXPECT_FALSE(engine()->roomPictureEngine()->createOrUpdateRoomPicture(m_room, "png", {}).isRefused());
    EXPECT_FALSE(engine()->userPictureEngine()->deleteUserPictureByUserId(m_ann).isRefused());
    EXPECT_FALSE(engine()->roomPictureEngine()->deleteRoomPictureByRoomId(m_room).isRefused());

    const auto got = drain({ann}).first();
    // There was no drain before, so the list goes back to the connection of the client and holds
    // two pictures set and two deleted, in that order. Unlike the changes of a text message,
    // setting and deleting a picture in one turn are not merged into a single event.
    ASSERT_EQ(got.size(), 4);
    const auto *userPicture = dynamic_cast<const UserPictureChangedEvent *>(got[0].get());
    const auto *roomPicture = dynamic_cast<const RoomPictureChangedEvent *>(got[1].get());
    const auto *noUserPicture = dynamic_cast<const UserPictureChangedEvent *>(got[2].get());
    const auto *noRoomPicture = dynamic_cast<const RoomPictureChangedEvent *>(got[3].get());
    ASSERT_TRUE(userPicture && roomPicture && noUserPicture && noRoomPicture);
    EXPECT_EQ(userPicture->userPicture().imageData(), "png");
    EXPECT_EQ(roomPicture->roomPicture().imageData(), "png");
    EXPECT_EQ(noUserPicture->userPicture().userId(), m_ann);
    EXPECT_TRUE(noUserPicture->userPicture().imageData().isEmpty());
    // A deleted picture carries 0 as its modification time, so it doesn't look like a stored
    // picture with a real time.
    EXPECT_EQ(noUserPicture->userPicture().lastModifiedUtcMillis(), 0);
    EXPECT_EQ(noRoomPicture->roomPicture().roomId(), m_room);
    EXPECT_TRUE(noRoomPicture->roomPicture().imageData().isEmpty());
}

TEST_F(EngineEventHandlerTest, ANewUserJoinsTheRoomsForNewUsersEachWithItsOwnDataSync)
{
    // Two rooms with the flag, where one would not show whether the new user joins each of them
    // and whether the resulting changes are combined.
    for (const QString &name : {QStringLiteral("lobby"), QStringLiteral("news")}) {
        RoomProperties properties;
        properties.setAutoAddNewUsersToThisRoom(true);
        // The id is fetched before the room is created, because the room and the membership of its
        // first member must carry the same one.
        const qint64 roomId = engine()->roomEngine()->nextRoomId();
        EXPECT_FALSE(engine()
                         ->roomEngine()
                         ->createRoom(Room(roomId, RoomType::Public, name, properties, 1, 1),
                                      UserToRoomRelationSet(
                                          {UserToRoomRelation(m_root, roomId, UserToRoomRelationProperties())}))
                         .isRefused());
    }
    // With no clients this sends no marker and returns an empty list, but it still runs the event
    // loop and waits until no data sync is pending. What the creation of the rooms caused is then
    // over before dan appears.
    drain({});
    // The recorded engine events are cleared so that the count below includes only the memberships
    // made for dan and not root's two from creating the rooms.
    events().clear();

    // The id is taken in advance and the client connects before the user exists. Had it connected
    // afterwards, the events of the creation would have had nobody to go to.
    const qint64 dan = engine()->userEngine()->nextUserId();
    const Client danClient = connectUser(dan);
    EXPECT_FALSE(engine()
                     ->userEngine()
                     ->createUser(User(dan, QStringLiteral("dan"), QStringLiteral("!"), UserStatus::Active, false,
                                       UserProperties(), 1, 1))
                     .isRefused());
    EXPECT_EQ(engine()->userToRoomRelationEngine()->roomIdsByUserId(dan).size(), 2);
    EXPECT_EQ(events().names().count(QStringLiteral("UserToRoomRelationCreatedEngineEvent")), 2);
    // The fixture's own room wasn't created with the flag, so a new user must stay out of it.
    EXPECT_FALSE(engine()->roomEngine()->isUserInRoom(dan, m_room));

    // Two memberships were created for dan, but the changes fall into one burst and his client
    // gets a single data sync.
    EXPECT_EQ(types(drain({danClient}).first()), QList<int>{NetworkMessageType::DataSyncRequiredEvent});
}

// A change of name, password or status ends the user's sessions a second later, so that the answer to the request
// that made it still reaches them; a change of the profile alone leaves them, and so do changes of other users.
TEST_F(EngineEventHandlerTest, CredentialOrStatusChangesEndTheUsersSessionsASecondLater)
{
    UserEngine *users = engine()->userEngine();
    // Each case builds the changed user from the stored one and alters a single aspect, so a
    // session's end can be traced to that aspect. Only the profile case expects the sessions to
    // stay.
    const struct {
        const char *change;
        std::function<User(const User &)> changed; // a null user: deleted
        bool ends;
    } cases[] = {
        {"profile", [](const User &u) {
             UserProperties properties = u.properties();
             properties.setEmailAddresses({QStringLiteral("x@example.com")});
             return User(u.userId(), u.userName(), u.passwordHash(), u.status(), u.isAdmin(), properties, 1, 2);
         }, false},
        {"name", [](const User &u) {
             return User(u.userId(), u.userName() + "2", u.passwordHash(), u.status(), u.isAdmin(), u.properties(), 1, 2);
         }, true},
        {"password", [](const User &u) {
             return User(u.userId(), u.userName(), User::passwordHashFromPassword(QStringLiteral("new")), u.status(),
                         u.isAdmin(), u.properties(), 1, 2);
         }, true},
        {"suspended", [](const User &u) {
             return User(u.userId(), u.userName(), u.passwordHash(), UserStatus::Suspended, u.isAdmin(),
                         u.properties(), 1, 2);
         }, true},
        {"deleted", [](const User &) { return User(); }, true},
    };
    // A QPointer becomes null when its object is destroyed, which is how the test notices the end
    // of a session without touching a dead one. Each user has two sessions, of which only the
    // first has a connection, because a session without a client has to end as well.
    struct Subject {
        QPointer<UserSession> first;
        QPointer<UserSession> second;
        Client client;
        bool ends;
    };
    QList<Subject> subjects;
    QList<User> subjectUsers;
    // Belongs to bob, whom none of the cases changes, and shows that only the sessions of the
    // changed user are ended.
    const QPointer<UserSession> bystander = createSession(m_bob);
    // Every client connects before the first change: the connections run the event loop, which must not reach a
    // session's end before the check that it is still there.
    for (const auto &c : cases) {
        const User user = insertUser(QString::fromLatin1(c.change));
        Subject subject{createSession(user.userId()), createSession(user.userId(), ClientType::Web), {}, c.ends};
        subject.client = connectToSession(subject.first.data(), 1);
        subjects.append(subject);
        subjectUsers.append(user);
    }
    // Started before the first change, so the time measured is never shorter than the delay of the
    // session that ends first.
    QElapsedTimer sinceChanges;
    sinceChanges.start();
    // Walks through subjectUsers in step with the cases; the list was filled in the same order, so
    // both positions belong together.
    qsizetype next = 0;
    for (const auto &c : cases) {
        const User &user = subjectUsers[next++];
        const User changed = c.changed(user);
        // A null user can't be passed to an update. It is the sign of the case that deletes the
        // user instead.
        if (changed.isNull())
            users->deleteUserByUserId(user.userId());
        else
            EXPECT_FALSE(users->updateUser(changed).isRefused());
    }
    // Gives work already queued for this turn the chance to run. A session ended at once instead
    // of after the delay would be gone here, and the answer to the request that made the change
    // could no longer reach its client.
    processEvents();
    for (const Subject &subject : subjects)
        EXPECT_TRUE(subject.first && subject.second);

    // Sessions that are meant to stay count as done at once; the wait is only for both sessions of
    // the users whose sessions end.
    EXPECT_TRUE(waitFor([&] {
        return std::all_of(subjects.cbegin(), subjects.cend(),
                           [](const Subject &s) { return !s.ends || (!s.first && !s.second); });
    }));
    // Being gone isn't enough, the sessions must also have lasted for the delay. The 100 ms leave
    // room for a timer that fires slightly early: with a delay of 1000 ms, 900 ms are enough.
    EXPECT_GE(sinceChanges.elapsed(), EngineEventHandler::kUserSessionEndDelayMsec - 100);
    for (const Subject &subject : subjects) {
        SCOPED_TRACE(subject.ends);
        // Where the session ends, the connection of its client must close too. Where it stays,
        // both sessions are checked again now, after the delay has passed for the others.
        if (subject.ends)
            EXPECT_TRUE(subject.client.client->waitForDisconnected());
        else
            EXPECT_TRUE(subject.first && subject.second);
    }
    EXPECT_TRUE(bystander);
}

TEST_F(EngineEventHandlerTest, AttachmentEventsOfAMissingMessageAreLoggedAndNotSent)
{
    const Client ann = connectUser(m_ann);
    // Captures critical log messages from here on, so the two expected lines can be compared
    // exactly.
    auto log = std::make_unique<LogCapture>(QtCriticalMsg);
    // Refers to message 12345, which was never written. It does name ann's room, so a handler that
    // relied on the attachment alone would have found somebody to send to.
    const Attachment lost(99, 12345, m_room, AttachmentState::Initial, QStringLiteral("x"), 1, QByteArray(),
                          AttachmentProperties(), 1, 1);
    // The events are handed to the handler directly, which gives it an attachment without a
    // message and leaves no need to bring the engine into such a state.
    m_handler->onEngineEvent(AttachmentUpdatedEngineEvent(lost, lost));
    m_handler->onEngineEvent(AttachmentDeletedEngineEvent(99, 12345));
    // Both events must leave their own line, one for the update and one for the deletion. A
    // handler that gave up silently would fail here.
    EXPECT_EQ(log->criticals(), (QStringList{"TextMessage not found by textMessageId=12345.",
                                             "TextMessage not found by textMessageId=12345."}));
    EXPECT_TRUE(drain({ann}).first().isEmpty());
}

// Tests the timing of the pass that sends data sync events. It waits for a pause in the changes
// but is bounded by a longest delay, so both intervals are set explicitly and scaled for slow
// machines.
class DataSyncTest : public EngineEventHandlerTest
{
protected:
    // The pause that ends a burst, stretched like the waits: the test's own steps, slow on a busy machine, must not
    // look like a pause. The changes come every kPaceMsec.
    static qint64 quietMsec() { return waitCeilingMs(400); }
    // Has to stay well below quietMsec(), or the gap between two changes would itself count as the
    // pause that ends a burst.
    static constexpr int kPaceMsec = 50;

    void SetUp() override
    {
        EngineEventHandlerTest::SetUp();
        // The longest delay is set far beyond the length of these tests, so that only the pause
        // decides when the pass runs. Needs the base set-up first, because dataSync() goes through
        // m_handler.
        dataSync()->setIntervalsForTest(quietMsec(), waitCeilingMs(60000));
    }
};

TEST_F(DataSyncTest, ABurstGivesEachSessionOneEventOnItsLatestConnection)
{
    // One session with two connections, next to a second session of the same user. This separates
    // the two rules: one event per session, and within a session only on the connection made last.
    UserSession *session = createSession(m_ann);
    const Client older = connectToSession(session, 1);
    const Client newer = connectToSession(session, 1);
    const Client other = connectUser(m_ann);
    const Client bob = connectUser(m_bob);
    drain({older, newer, other, bob});

    // Names ann twenty times, ten calls with her id twice in each. Repeated ids must fall
    // together, so each of her sessions still gets one event.
    for (int i = 0; i < 10; ++i)
        dataSync()->addUserIds(QList<qint64>{m_ann, m_ann});
    // Adding ids only marks them as pending. If the pass had already run here, the additions might
    // have been spread over several events.
    EXPECT_TRUE(dataSync()->hasPendingUserIds());
    const QList<int> one{NetworkMessageType::DataSyncRequiredEvent};
    const auto got = drain({older, newer, other, bob});
    EXPECT_EQ(types(got[0]), QList<int>{});
    EXPECT_EQ(types(got[1]), one);
    EXPECT_EQ(types(got[2]), one);
    // Bob shares a room with ann, but his id was never added. The sender serves just the users it
    // is given and doesn't look for room mates.
    EXPECT_EQ(types(got[3]), QList<int>{});
}

TEST_F(DataSyncTest, ChangesThatKeepComingPostponeThePass)
{
    for (int i = 0; i < 6; ++i) {
        dataSync()->addUserIds(QList<qint64>{m_ann});
        QTest::qWait(kPaceMsec);
        EXPECT_TRUE(dataSync()->hasPendingUserIds()) << i;
    }
    // After the last addition nothing comes any more, so the pause runs out and the pass empties
    // the pending set. Postponing must not turn into never sending.
    EXPECT_TRUE(waitFor([this] { return !dataSync()->hasPendingUserIds(); }));
}

TEST_F(DataSyncTest, AStreamThatNeverPausesStillGetsItsEventOut)
{
    // Twice the pause: with a pause of 400 ms the pass is due after 800 ms at the latest, although
    // a new change arrives about every 50 ms. This replaces the far longer limit from SetUp().
    const qint64 maxDelayMsec = 2 * quietMsec();
    dataSync()->setIntervalsForTest(quietMsec(), maxDelayMsec);
    QElapsedTimer streaming;
    streaming.start();
    bool passed = false;
    // The loop has its own limit of ten times the longest delay, 8000 ms for a delay of 800 ms, so
    // a sender that never passes makes the test fail instead of running forever.
    while (!passed && streaming.elapsed() < 10 * maxDelayMsec) {
        dataSync()->addUserIds(QList<qint64>{m_ann});
        QTest::qWait(kPaceMsec);
        // Looked at after the wait and before the next addition, because that addition would make
        // the set non-empty again and hide that a pass had taken place.
        passed = !dataSync()->hasPendingUserIds();
    }
    EXPECT_TRUE(passed);
}

TEST_F(EngineEventHandlerTest, AdministratorsGetOptionsWithoutPasswords)
{
    const Client root = connectUser(m_root);
    const Client ann = connectUser(m_ann);
    ServerPropertyEngine *properties = engine()->serverPropertyEngine();
    const SmtpServerOptions smtp(QStringLiteral("mail.example.com"), 465, QStringLiteral("mailer"),
                                 QStringLiteral("smtp-secret"), QStringLiteral("chat@example.com"),
                                 QStringLiteral("Chat"), true, false);
    properties->setSmtpServerOptions(smtp);
    const DirectoryServerOptions directory(true, HostPort(QStringLiteral("ldap.example.com"), 636), true,
                                           QStringLiteral("cn=admin"), QStringLiteral("ldap-secret"),
                                           QStringLiteral("ou=people"), QStringLiteral("uid"), true, 60000,
                                           DirectoryFieldMapping());
    properties->setDirectoryServerOptions(directory);

    const auto got = drain({root, ann});
    // Ann is connected but no administrator, so she must not learn of the options at all, not even
    // without their passwords.
    EXPECT_TRUE(got[1].isEmpty());
    // One event per call, in the order of the two calls above: mail server first, then directory
    // server.
    ASSERT_EQ(got[0].size(), 2);
    const auto *smtpEvent = dynamic_cast<const SmtpServerOptionsChangedEvent *>(got[0][0].get());
    const auto *directoryEvent = dynamic_cast<const DirectoryServerOptionsChangedEvent *>(got[0][1].get());
    ASSERT_TRUE(smtpEvent && directoryEvent);
    const SmtpServerOptions &sentSmtp = smtpEvent->smtpServerOptions();
    EXPECT_TRUE(sentSmtp.password().isEmpty());
    // Compares the remaining fields in one go, by building the same options with an empty
    // password. Removing the password must not lose or change anything else that the administrator
    // sees.
    EXPECT_EQ(sentSmtp.toString(),
              SmtpServerOptions(smtp.smtpServerHost(), smtp.smtpServerPort(), smtp.userName(), QString(),
                                smtp.senderEmail(), smtp.senderDisplayName(), true, false)
                  .toString());
    const DirectoryServerOptions &sentDirectory = directoryEvent->directoryServerOptions();
    EXPECT_TRUE(sentDirectory.adminPassword().isEmpty());
    EXPECT_EQ(sentDirectory.adminDn(), directory.adminDn());
    EXPECT_EQ(sentDirectory.hostPort().toString(), directory.hostPort().toString());
    EXPECT_EQ(sentDirectory.userSyncIntervalInMillis(), 60000);
    // The stored options keep their passwords.
    EXPECT_EQ(properties->smtpServerOptions().password(), "smtp-secret");
    // The password has to be removed from a copy made for sending. Clearing it in the stored
    // options would leave the server unable to log in to the directory.
    EXPECT_EQ(properties->directoryServerOptions().adminPassword(), "ldap-secret");
}

TEST_F(EngineEventHandlerTest, PushOptionsGoOutWithoutTheKeyAndANewFirebaseProjectEndsUnreachableAndroidSessions)
{
    const Client root = connectUser(m_root);
    const Client android = connectUser(m_ann, ClientType::Android);
    ServerPropertyEngine *properties = engine()->serverPropertyEngine();
    // Only the project id and the private key vary; the other fields stay fixed, so each step
    // below changes exactly one of the two.
    const auto options = [](const QString &projectId, const QString &privateKey) {
        return ServerPushNotificationOptions(
            true, false, true, false,
            CustomPushOptionsForAndroid(projectId, QStringLiteral("app"), QStringLiteral("api"), QStringLiteral("kid"),
                                        privateKey, QStringLiteral("mail"), QStringLiteral("uri")),
            CustomPushOptionsForIOS());
    };
    // Sets the starting point and drains it. Without it the first step below would also be a
    // change of project, from none to "p1", instead of a change of the key alone.
    properties->setServerPushNotificationOptions(options(QStringLiteral("p1"), QStringLiteral("key1")));
    drain({root, android});
    // An Android session with a device token but no connection: it can't be told about a new
    // project. The desktop session of the same user serves as a contrast, as it has nothing to do
    // with Firebase.
    const QPointer<UserSession> unreachable = createSession(m_bob, ClientType::Android, QStringLiteral("token"));
    const QPointer<UserSession> desktop = createSession(m_bob, ClientType::Windows);

    // Only the private key differs: the administrators learn the options, without any key; Android is left alone.
    properties->setServerPushNotificationOptions(options(QStringLiteral("p1"), QStringLiteral("key2")));
    auto got = drain({root, android});
    ASSERT_EQ(got[0].size(), 1);
    const auto *pushEvent = dynamic_cast<const ServerPushNotificationOptionsChangedEvent *>(got[0][0].get());
    ASSERT_NE(pushEvent, nullptr);
    EXPECT_TRUE(pushEvent->serverPushNotificationOptions().customPushOptionsForAndroid().privateKey().isEmpty());
    EXPECT_EQ(pushEvent->serverPushNotificationOptions().customPushOptionsForAndroid().projectId(), "p1");
    EXPECT_TRUE(got[1].isEmpty());
    // Lets deferred work run first, so a session that was wrongly ended would show as null in the
    // check below.
    processEvents();
    EXPECT_TRUE(unreachable);

    // Now the project changes from "p1" to "p2" while the key stays. The administrator gets the
    // push options again, the connected Android client gets the new Firebase options, and the
    // Android session without a connection ends.
    properties->setServerPushNotificationOptions(options(QStringLiteral("p2"), QStringLiteral("key2")));
    got = drain({root, android});
    EXPECT_EQ(types(got[0]), QList<int>{NetworkMessageType::ServerPushNotificationOptionsChangedEvent});
    ASSERT_EQ(got[1].size(), 1);
    const auto *firebaseEvent = dynamic_cast<const FirebaseOptionsChangedEvent *>(got[1][0].get());
    ASSERT_NE(firebaseEvent, nullptr);
    // What an Android client receives consists of the project, application and API values only;
    // the private key has no place in this type.
    EXPECT_EQ(firebaseEvent->firebaseOptions(), FirebaseOptions(QStringLiteral("p2"), QStringLiteral("app"),
                                                                QStringLiteral("api")));
    processEvents();
    EXPECT_FALSE(unreachable);
    EXPECT_TRUE(desktop);
    // The connected Android client was able to receive the new options, so its connection must
    // remain.
    EXPECT_TRUE(android.connection);
}

// Ann writes; each case is one more member (or carl, who is none) with one session on a phone.
TEST_F(EngineEventHandlerTest, PushEligibilityFollowsTokenAuthorshipMembershipMutingOptionsAndPresence)
{
    PresenceStatusManager *presence = server()->presenceStatusManager();
    const TextMessage message = writeMessage(m_ann);
    // Pushes are switched on but limited to the status Available. The case using it has no
    // connection and counts as away, so the status alone must rule it out.
    const UserPushNotificationOptions onlyAvailable(true, FlatSet<PresenceStatus>{PresenceStatus::Available});
    // The first two cases are eligible, one without and one with a connection. The others each
    // spoil one condition, so a failure points to the rule that was broken.
    const struct {
        const char *name;
        // Makes the member's session; the member is in the room unless the case says otherwise.
        std::function<UserSession *(qint64 userId)> session;
        // False in a single case, which also expects a logged error, because the lookup of the
        // membership finds nothing.
        bool isMember;
        bool eligible;
    } cases[] = {
        {"away on a phone without connection",
         [&](qint64 userId) { return createSession(userId, ClientType::Android, QStringLiteral("token")); }, true,
         true},
        {"online on a connected phone",
         [&](qint64 userId) {
             UserSession *session = createSession(userId, ClientType::iOS, QStringLiteral("token"));
             connectToSession(session, 1);
             return session;
         },
         true, true},
        {"no device token", [&](qint64 userId) { return createSession(userId, ClientType::Android); }, true, false},
        {"the author on another phone",
         [&](qint64) { return createSession(m_ann, ClientType::Android, QStringLiteral("token")); }, true, false},
        {"not a member",
         [&](qint64 userId) { return createSession(userId, ClientType::Android, QStringLiteral("token")); }, false,
         false},
        {"muted the room",
         [&](qint64 userId) {
             // Updates the membership that the loop has already created for this user; there has
             // to be one to update.
             UserToRoomRelationProperties properties;
             properties.setIsNotificationsMuted(true);
             EXPECT_FALSE(engine()
                              ->userToRoomRelationEngine()
                              ->updateUserToRoomRelation(UserToRoomRelation(userId, m_room, properties))
                              .isRefused());
             return createSession(userId, ClientType::Android, QStringLiteral("token"));
         },
         true, false},
        {"pushes off",
         [&](qint64 userId) {
             UserSession *session = createSession(userId, ClientType::Android, QStringLiteral("token"));
             // Away is among the allowed statuses and the session has no connection, so the status
             // would permit a push. Only the switch that turns pushes off can make the answer no.
             session->setUserPushNotificationOptions(UserPushNotificationOptions(false, {PresenceStatus::Away}));
             return session;
         },
         true, false},
        {"away but pushed only when available",
         [&](qint64 userId) {
             UserSession *session = createSession(userId, ClientType::Android, QStringLiteral("token"));
             session->setUserPushNotificationOptions(onlyAvailable);
             return session;
         },
         true, false},
        {"its session is ending (its user's suspension, password change, logout)",
         [&](qint64 userId) {
             UserSession *session = createSession(userId, ClientType::Android, QStringLiteral("token"));
             // The session still exists and keeps its token, as sessions do between the decision
             // to end them and their actual end. The mark alone must be enough to stop pushes in
             // that time.
             session->markEnding();
             return session;
         },
         true, false},
        {"chose Offline while logged in",
         [&](qint64 userId) {
             UserSession *session = createSession(userId, ClientType::iOS, QStringLiteral("token"));
             connectToSession(session, 1);
             // The phone is connected, just as in the eligible case above, so the status the user
             // chose has to win over the fact of being online.
             presence->setUserSelectedPresenceStatus(userId, PresenceStatus::Offline);
             return session;
         },
         true, false},
    };
    // Makes the user names unique, "member1", "member2" and so on, as the users of earlier cases
    // remain in the server and in the room.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 userId = insertUser(QStringLiteral("member%1").arg(++n)).userId();
        // Must come before the session is made, because the muting case changes this membership
        // from within its session function.
        if (c.isMember)
            addMember(userId, m_room);
        UserSession *session = c.session(userId);
        // Lets the effects of connecting and of the chosen status settle before eligibility is
        // asked, since the answer depends on presence.
        processEvents();
        // Created after the preparations, so that only errors logged by the eligibility check
        // itself are counted.
        auto log = std::make_unique<LogCapture>(QtCriticalMsg);
        EXPECT_EQ(m_handler->isEligibleForTextMessagePushNotification(session, message), c.eligible);
        if (c.isMember)
            EXPECT_TRUE(log->criticals().isEmpty());
        else
            EXPECT_EQ(log->criticals(), QStringList{QStringLiteral("UserToRoomRelation not found by userId=%1 and "
                                                                   "roomId=%2.")
                                                        .arg(userId)
                                                        .arg(m_room)});
    }
}

// Records the text-message pushes it is given.
class RecordingPushNotificationSender : public PushNotificationSender
{
public:
    RecordingPushNotificationSender() : PushNotificationSender(nullptr) {}

    void sendTextMessagePushNotification(const TextMessage &textMessage,
                                         const PushNotificationRecipient &recipient) override
    {
        // Nothing leaves the process. The id of the message and the recipient are noted in order,
        // so a test can check both who was addressed and how often.
        m_textMessagePushes.append({textMessage.textMessageId(), recipient});
    }
    // The remaining kinds of push are swallowed, so they can't disturb the count of text message
    // pushes.
    void sendNudgePushNotification(qint64, qint64, const PushNotificationRecipient &) override {}
    void sendVoIPPushNotification(qint64, qint64, const PushNotificationRecipient &) override {}
    void sendTestPushNotification(const PushNotificationRecipient &) override {}

    QList<QPair<qint64, PushNotificationRecipient>> m_textMessagePushes;
};

TEST_F(EngineEventHandlerTest, ANewMessageIsPushedToTheEligibleSessionsWhilePushesAreEnabled)
{
    auto *sender = new RecordingPushNotificationSender;
    server()->setPushNotificationSender(sender);
    processEvents(); // the start-up's restoring of stored sessions has run
    // The only session that qualifies. Bob's Windows session has no device token, and ann's phone
    // belongs to the author, so one push is expected from three sessions.
    UserSession *phone = createSession(m_bob, ClientType::Android, QStringLiteral("bob-token"));
    createSession(m_bob, ClientType::Windows);
    createSession(m_ann, ClientType::iOS, QStringLiteral("ann-token"));
    processEvents();

    const TextMessage message = writeMessage(m_ann);
    processEvents();
    ASSERT_EQ(sender->m_textMessagePushes.size(), 1);
    EXPECT_EQ(sender->m_textMessagePushes[0].first, message.textMessageId());
    // The recipient must be the one the session itself reports. The checks after it make sure that
    // this recipient is filled in, with the server's id in hexadecimal and the token given above.
    EXPECT_EQ(sender->m_textMessagePushes[0].second, phone->pushNotificationRecipient());
    EXPECT_EQ(phone->pushNotificationRecipient().serverId(),
              QString::fromLatin1(engine()->serverPropertyEngine()->serverId().toHex()));
    EXPECT_EQ(phone->pushNotificationRecipient().clientDeviceToken(), QStringLiteral("bob-token"));

    // Switches pushes off for the whole server, while bob's phone stays as eligible as before.
    engine()->serverPropertyEngine()->setServerPushNotificationOptions(ServerPushNotificationOptions(
        false, false, false, false, CustomPushOptionsForAndroid(), CustomPushOptionsForIOS()));
    writeMessage(m_ann);
    processEvents();
    // Still the one push of the first message; the second message must not have added another.
    EXPECT_EQ(sender->m_textMessagePushes.size(), 1);
}

} // namespace
