/*
 * Checks which JSON events a user's WebSocket would send for changes made through the engine. The
 * fixture builds a JsonEventFactory for each engine event as it is emitted and collects what ann
 * and cy would get; a test then makes a change, drains the list with takeAnnEvents() and compares
 * types, order and data. Draining also asserts that cy, the outsider, got nothing. One test
 * compares the texts shared between readers, and the last one needs no engine and pins the text
 * form.
 */
#include "web_socket/json_event.h"
#include "web_socket/json_event_factory.h"

#include "engine_fixture.h"
#include "log_capture.h"

#include "attachment_engine.h"
#include "engine_event.h"
#include "room_engine.h"
#include "text_message_engine.h"
#include "user_to_room_relation_set.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

using namespace http_request_processor_impl;

namespace {

// What one user's WebSocket would send for the engine events of each step: ann and bob are members of the room,
// cy of nothing.
class WebSocketJsonEventsTest : public TextMessageEngineFixture
{
protected:
    void SetUp() override
    {
        TextMessageEngineFixture::SetUp();
        m_cy = insertUser(QStringLiteral("cy")).userId();
        // Sender and context are the same object, so an event emitted on the engine's own thread
        // runs this lambda inside the engine call. The tests can therefore read the events right
        // after the call, without an event loop.
        QObject::connect(m_engine, &Engine::engineEvent, m_engine, [this](const EngineEvent &event) {
            JsonEventFactory factory(m_engine, event);
            m_annEvents += factory.eventsFor(m_ann);
            m_cyEvents += factory.eventsFor(m_cy);
        });
    }

    // The events of ann since the last call, as "Type" names with their data.
    JsonEventList takeAnnEvents()
    {
        // The message after << is evaluated only when the check fails, so first() is not called on
        // an empty list.
        EXPECT_TRUE(m_cyEvents.isEmpty()) << "an outsider heard " << m_cyEvents.first().toString().toStdString();
        // A failed check does not stop the test; clearing keeps a stray event from being reported
        // again at the next drain.
        m_cyEvents.clear();
        return std::exchange(m_annEvents, {});
    }

    static QStringList types(const JsonEventList &events)
    {
        QStringList names;
        for (const JsonEvent &event : events)
            names.append(event.type().name());
        return names;
    }

    static QJsonObject onlyMessage(const JsonEvent &event)
    {
        const QJsonArray messages = event.data().value(QLatin1String("messages")).toArray();
        // A wrong count is reported without stopping: on an empty array first() gives an undefined
        // value and toObject() an empty object, so later lookups of ids read 0.
        EXPECT_EQ(messages.size(), 1);
        return messages.first().toObject();
    }

    qint64 post(qint64 userId, qint64 parentId = 0)
    {
        return messages()
            ->createTextMessageFromFields(userId, m_room, parentId, TextMessageType::Regular, TextMarkupType::TextPlain,
                                          QStringLiteral("hi"), {})
            .value();
    }

    qint64 m_cy = 0;
    JsonEventList m_annEvents;
    JsonEventList m_cyEvents;
};

} // namespace

TEST_F(WebSocketJsonEventsTest, ReplyInDiscussionSendsItsParentAndItsRoom)
{
    const qint64 top = post(m_ann);
    // Drops the events of the first message, so that the next list holds the reply's alone.
    takeAnnEvents();

    const qint64 reply = post(m_bob, top);
    const JsonEventList events = takeAnnEvents();
    ASSERT_EQ(types(events), QStringList({"TextMessagesCreated", "TextMessagesUpdated", "RoomUpdated"}));
    const QJsonObject created = onlyMessage(events[0]);
    EXPECT_EQ(created.value(QLatin1String("messageId")).toInteger(), reply);
    EXPECT_EQ(created.value(QLatin1String("parentMessageId")).toInteger(), top);
    const QJsonObject parent = onlyMessage(events[1]);
    EXPECT_EQ(parent.value(QLatin1String("messageId")).toInteger(), top);
    EXPECT_EQ(parent.value(QLatin1String("commentCount")).toInteger(), 1);
    const QJsonObject room = events[2].data().value(QLatin1String("room")).toObject();
    EXPECT_EQ(room.value(QLatin1String("roomId")).toInteger(), m_room);
    // The reply does not become the room's last message, which stays the top one, yet it counts as
    // unread.
    EXPECT_EQ(room.value(QLatin1String("lastMessage")).toObject().value(QLatin1String("messageId")).toInteger(), top);
    EXPECT_EQ(room.value(QLatin1String("unreadMessageCount")).toInteger(), 1) << "bob's reply is unread for ann";

    // Deleting the reply names it with its parent, whose comment count falls back.
    messages()->deleteTextMessageByTextMessageId(reply);
    const JsonEventList deleted = takeAnnEvents();
    ASSERT_EQ(types(deleted), QStringList({"TextMessageDeleted", "TextMessagesUpdated", "RoomUpdated"}));
    // The whole object is compared, so a key too many fails as well as a missing one.
    EXPECT_EQ(deleted[0].data(),
              QJsonDocument::fromJson(QStringLiteral(R"({"roomId":%1,"messageId":%2,
        "parentMessageId":%3})")
                                          .arg(m_room)
                                          .arg(reply)
                                          .arg(top)
                                          .toUtf8())
                  .object());
    EXPECT_EQ(onlyMessage(deleted[1]).value(QLatin1String("commentCount")).toInteger(), 0);
}

TEST_F(WebSocketJsonEventsTest, AnAttachmentAppearsOnlyWhenReadyAndGoesWithItsDeletion)
{
    const qint64 message = post(m_ann);
    const Attachment attachment = m_engine->attachmentEngine()->createAttachment(message, QStringLiteral("a.txt"), 5);
    m_engine->attachmentEngine()->updateAttachmentState(attachment.attachmentId(),
                                                        AttachmentState::ChecksumVerificationOnServerSideInProgress);
    // Drops the events of the post, the creation and the checksum state; the next list comes from
    // the change to ready alone.
    takeAnnEvents();

    m_engine->attachmentEngine()->updateAttachmentState(attachment.attachmentId(),
                                                        AttachmentState::ReadyForDownloadFromServerToClient);
    JsonEventList events = takeAnnEvents();
    ASSERT_EQ(types(events), QStringList({"TextMessagesUpdated"}));
    const QJsonArray attachments = onlyMessage(events[0]).value(QLatin1String("attachments")).toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].toObject().value(QLatin1String("attachmentId")).toInteger(), attachment.attachmentId());

    m_engine->attachmentEngine()->deleteAttachmentByAttachmentId(attachment.attachmentId());
    events = takeAnnEvents();
    // Like the change to ready, the deletion arrives as an update of the message that held the
    // attachment, not as an event type of its own.
    ASSERT_EQ(types(events), QStringList({"TextMessagesUpdated"}));
    EXPECT_EQ(onlyMessage(events[0]).value(QLatin1String("attachments")).toArray(), QJsonArray());
}

TEST_F(WebSocketJsonEventsTest, RoomsAreFollowedByTheirMembersUntilAndIncludingTheirDeletion)
{
    // The id is taken first because the room and ann's membership both have to carry it before
    // createRoom() runs.
    const Room room(m_engine->roomEngine()->nextRoomId(), RoomType::Public, QStringLiteral("new"), RoomProperties(), 1,
                    1);
    UserToRoomRelationSet members;
    // ann is the one member given; although the room is public, cy must hear nothing of it, which
    // each takeAnnEvents() checks.
    members.insert(UserToRoomRelation(m_ann, room.roomId(), UserToRoomRelationProperties()));
    EXPECT_FALSE(m_engine->roomEngine()->createRoom(room, members).isRefused());
    JsonEventList events = takeAnnEvents();
    ASSERT_EQ(types(events), QStringList({"RoomCreated"}));
    EXPECT_EQ(events.last().data().value(QLatin1String("room")).toObject().value(QLatin1String("roomId")).toInteger(),
              room.roomId());

    Room renamed = m_engine->roomEngine()->roomByRoomId(room.roomId());
    renamed.setRoomName(QStringLiteral("renamed"));
    EXPECT_FALSE(m_engine->roomEngine()->updateRoom(renamed).isRefused());
    EXPECT_EQ(types(takeAnnEvents()), QStringList({"RoomUpdated"}));

    // By the time the deletion is announced the memberships are gone; ann still hears of it.
    EXPECT_FALSE(m_engine->roomEngine()->deleteRoomByRoomId(room.roomId()).isRefused());
    events = takeAnnEvents();
    ASSERT_EQ(types(events), QStringList({"RoomDeleted"}));
    EXPECT_EQ(events[0].data().value(QLatin1String("roomId")).toInteger(), room.roomId());
}

TEST_F(WebSocketJsonEventsTest, EachTextIsBuiltOnceForEveryReaderOfTheSameBytes)
{
    const qint64 dee = insertUser(QStringLiteral("dee")).userId();
    const qint64 eve = insertUser(QStringLiteral("eve")).userId();
    addMember(dee, m_room);
    addMember(eve, m_room);
    addMember(m_cy, m_otherRoom);
    const QList<qint64> readers = {m_cy, m_bob, m_ann, dee, eve};
    QList<qint64> recipients;
    QHash<qint64, QStringList> shared;
    QHash<qint64, QStringList> alone;
    // Runs beside the fixture's own slot. Each new message overwrites the results of the one
    // before, so the checks below see the second post.
    QObject::connect(m_engine, &Engine::engineEvent, m_engine, [&](const EngineEvent &event) {
        if (event.type().value() != EngineEventType::TextMessagesCreated)
            return;
        // One factory serves all readers of the event, which is what lets them share a text.
        JsonEventFactory factory(m_engine, event);
        recipients = factory.recipientsAmong(readers);
        for (qint64 reader : readers) {
            shared[reader] = factory.textsFor(reader);
            // Built for this reader alone, with nothing to share.
            alone[reader] = JsonEventFactory(m_engine, event).textsFor(reader);
        }
    });
    // dee has read the first message, ann and eve have not: their rooms differ from dee's.
    const qint64 first = post(m_bob);
    // Bob posts twice and dee reads the first message in between, so the second post leaves one
    // unread message for dee and two for ann and eve.
    messages()->markTextMessageAsRead({first}, dee);
    post(m_bob);
    takeAnnEvents();

    // cy belongs to another room only; the order given is kept.
    EXPECT_EQ(recipients, QList<qint64>({m_bob, m_ann, dee, eve}));
    EXPECT_TRUE(shared.value(m_cy).isEmpty());
    for (qint64 reader : readers) {
        SCOPED_TRACE(reader);
        EXPECT_EQ(shared.value(reader), alone.value(reader));
    }
    const QStringList ann = shared.value(m_ann);
    // Stops here unless there are two texts, the message and then the room, because at(0) and
    // at(1) below need both.
    ASSERT_EQ(ann.size(), 2) << ann.join('\n').toStdString();
    for (qint64 reader : {m_bob, dee, eve}) {
        SCOPED_TRACE(reader);
        ASSERT_EQ(shared.value(reader).size(), 2);
        // One text of the message for every member.
        EXPECT_EQ(shared.value(reader).at(0).constData(), ann.at(0).constData());
    }
    // One text of the room for readers who see it alike.
    EXPECT_EQ(shared.value(eve).at(1).constData(), ann.at(1).constData());
    EXPECT_NE(shared.value(dee).at(1), ann.at(1));
    EXPECT_TRUE(shared.value(dee).at(1).contains(QLatin1String("\"unreadMessageCount\": 1")))
        << shared.value(dee).at(1).toStdString();
    EXPECT_TRUE(ann.at(1).contains(QLatin1String("\"unreadMessageCount\": 2"))) << ann.at(1).toStdString();
}

TEST(WebSocketJsonEventTest, TextFormIsIndentedWithSortedKeys)
{
    QJsonObject data;
    data.insert(QLatin1String("roomId"), 7);
    data.insert(QLatin1String("a"), true);
    // The expected text puts roomId, though inserted first, after a, and data before type; it also
    // fixes four spaces of indentation and a closing line break.
    EXPECT_EQ(JsonEvent(JsonEventType::RoomDeleted, data).toString(),
              QStringLiteral("{\n    \"data\": {\n        \"a\": true,\n        \"roomId\": 7\n    },\n"
                             "    \"type\": \"RoomDeleted\"\n}\n"));

    // Must be in place before the next line, which logs. An unknown value is kept and named by its
    // number, with exactly one critical message.
    LogCapture log;
    EXPECT_EQ(JsonEventType::fromInt(9).name(), QStringLiteral("9"));
    EXPECT_EQ(log.criticals(), QStringList({"Unexpected JsonEventType value: 9"}));
}
