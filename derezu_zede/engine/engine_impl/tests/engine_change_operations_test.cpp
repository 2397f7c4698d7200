// The read-change-write operations of the entity engines: one read feeds the caller's change, a change that
// makes nothing writes and announces nothing, and a missing record is refused before the change runs.

#include "engine_fixture.h"
#include "engine_text.h"
#include "log_capture.h"

#include "room_engine.h"
#include "text_message_engine.h"
#include "user_engine.h"
#include "user_to_room_relation_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

// The base fixture supplies the users, rooms and the messages() accessor that the tests use; the
// engines here are looked up anew at each call.
class EngineChangeOperationsTest : public TextMessageEngineFixture
{
protected:
    UserEngine *users() const { return m_engine->userEngine(); }
    RoomEngine *rooms() const { return m_engine->roomEngine(); }
    UserToRoomRelationEngine *relations() const { return m_engine->userToRoomRelationEngine(); }
};

// The functions that the critical lines name, as the log filters read them; the lines go on to the handler before.
class CriticalLineFunctions
{
public:
    // The instance is published before the handler is installed, because handle() dereferences
    // s_current without a check.
    CriticalLineFunctions()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(handle);
    }
    // Undoes the constructor in reverse: the handler goes first, so no message can reach handle()
    // once the pointer is null. Instances must be destroyed before the capture they were stacked
    // on.
    ~CriticalLineFunctions()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    // A copy would restore the handler a second time and clear s_current while the original still
    // listened.
    CriticalLineFunctions(const CriticalLineFunctions &) = delete;
    CriticalLineFunctions &operator=(const CriticalLineFunctions &) = delete;

    const QStringList &functions() const { return m_functions; }

private:
    // Static because qInstallMessageHandler takes a plain function pointer, which can carry no
    // object.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Qt leaves the function null when the message context is not recorded. An empty string is
        // then stored, so the number of entries still equals the number of critical lines.
        if (type == QtCriticalMsg)
            s_current->m_functions.append(QString::fromUtf8(context.function ? context.function : ""));
        // Passing the message on lets a LogCapture declared earlier see the same lines.
        if (s_current->m_previous)
            s_current->m_previous(type, context, message);
    }

    // A single slot, so one instance may live at a time; a second would take over the messages of
    // the first and leave null behind.
    static inline CriticalLineFunctions *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_functions;
};

// One engine's change operation over the record id, counting the calls of the change; write: whether the change
// makes a new record or leaves the stored one.
using ChangeCall = std::function<EngineResult<void>(qint64 id, bool write, int *calls)>;

// Every engine goes through the same steps with one counter: two calls on a missing id leave it at
// 0, a change that declines to write brings it to 1, and a real change to 2.
TEST_F(EngineChangeOperationsTest, AChangeReadsOnceWritesWhatItMadeAndAMissingRecordIsRefusedBeforeIt)
{
    const qint64 messageId = insertTextMessage(m_ann, m_room).textMessageId();
    const QString changedText = QStringLiteral("changed");
    using Reason = EngineRefusal::Reason;
    struct Case {
        const char *name;
        ChangeCall change;
        qint64 id;
        // For the membership case this is a room that Bob has no relation to, not an unknown
        // number.
        qint64 missingId;
        Reason reason;
        // The expected log text, with the quotation marks that belong to the logged line.
        QString missingLine;
        QString event;
        // Reads the record back through the engine, so it tells whether the change was really
        // stored and not merely announced.
        std::function<bool()> isChanged;
    };
    const Case cases[] = {
        {"user",
         [&](qint64 id, bool write, int *calls) {
             // The counter goes up before the decision to write, so a declined change is counted
             // as well.
             return users()->changeUser(id, [&](const User &u) -> std::optional<User> {
                 ++*calls;
                 if (!write)
                     return std::nullopt;
                 // Built anew from the stored user with two fields altered: the name, and the
                 // modification time moved on by 1.
                 return User(u.userId(), changedText, u.passwordHash(), u.status(), u.isAdmin(), u.properties(),
                             u.createdUtcMillis(), u.lastModifiedUtcMillis() + 1);
             });
         },
         m_bob, 999, Reason::UserNotFound, quoted(EngineText::userNotFound(999)),
         QStringLiteral("UserUpdatedEngineEvent"),
         [&] { return users()->userByUserId(m_bob).userName() == changedText; }},
        {"room",
         [&](qint64 id, bool write, int *calls) {
             // The room is taken by value, so the callback can alter its own copy and return it;
             // the stored one stays as it is until the engine writes.
             return rooms()->changeRoom(id, [&](Room room) -> std::optional<Room> {
                 ++*calls;
                 if (!write)
                     return std::nullopt;
                 room.setRoomName(changedText);
                 return room;
             });
         },
         m_room, 999, Reason::RoomNotFound, quoted(EngineText::roomNotFound(999)),
         QStringLiteral("RoomUpdatedEngineEvent"),
         [&] { return rooms()->roomByRoomId(m_room).roomName() == changedText; }},
        {"text message",
         [&](qint64 id, bool write, int *calls) {
             return messages()->changeTextMessage(id, [&](TextMessage message) -> std::optional<TextMessage> {
                 ++*calls;
                 if (!write)
                     return std::nullopt;
                 message.setText(changedText);
                 return message;
             });
         },
         messageId, 999, Reason::TextMessageNotFound, quoted(EngineText::textMessageNotFound(999)),
         QStringLiteral("TextMessagesUpdatedEngineEvent"),
         [&] { return messages()->textMessageByTextMessageId(messageId).text() == changedText; }},
        {"membership",
         [&](qint64 roomId, bool write, int *calls) {
             // The user is fixed to Bob and the id of the case is the room.
             return relations()->changeUserToRoomRelation(
                 m_bob, roomId, [&](const UserToRoomRelation &relation) -> std::optional<UserToRoomRelationProperties> {
                     ++*calls;
                     if (!write)
                         return std::nullopt;
                     // The callback returns the properties alone and never the two ids. A
                     // membership therefore cannot be moved by its change, and the test of moved
                     // ids below has no case for it.
                     UserToRoomRelationProperties properties = relation.properties();
                     properties.setIsPinned(true);
                     return properties;
                 });
         },
         m_room, m_otherRoom, Reason::UserToRoomRelationNotFound,
         quoted(EngineText::userToRoomRelationNotFound(m_bob, m_otherRoom)),
         QStringLiteral("UserToRoomRelationUpdatedEngineEvent"),
         [&] { return relations()->userToRoomRelationByUserIdAndRoomId(m_bob, m_room).properties().isPinned(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Inserts and earlier cases leave events of their own, which must not count for this case.
        events().clear();
        int calls = 0;
        {
            LogCapture log;
            // Write is true here, so a counter of 0 can only mean that the callback was never
            // entered.
            EngineResult<void> missing = c.change(c.missingId, true, &calls);
            EXPECT_EQ(missing.refusal().reason(), c.reason);
            EXPECT_EQ(missing.refusal().entityId(), c.missingId);
            EXPECT_EQ(calls, 0);
            // Nothing is logged until the caller logs the refusal.
            EXPECT_TRUE(log.isEmpty());
        }
        {
            LogCapture log;
            // Returns true for a refusal and logs it in the same step, so a caller can both report
            // and branch on it.
            EXPECT_TRUE(c.change(c.missingId, true, &calls).logIfRefused());
            EXPECT_EQ(log.singleCritical(), c.missingLine);
        }

        {
            LogCapture log;
            // Declining to write is a success and not a refusal: the record was found and the
            // callback ran.
            EXPECT_FALSE(c.change(c.id, false, &calls).isRefused());
            EXPECT_EQ(calls, 1);
            EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
        }
        EXPECT_TRUE(events().isEmpty());
        EXPECT_FALSE(c.isChanged());

        EXPECT_FALSE(c.change(c.id, true, &calls).isRefused());
        // One more than after the declined change, so the writing path calls the callback once and
        // does not retry it.
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(events().names(), QStringList{c.event});
        EXPECT_TRUE(c.isChanged());
    }
}

// A change may not move the record under another id: that would overwrite the record stored there.
TEST_F(EngineChangeOperationsTest, AChangeThatMovesTheRecordToAnotherIdIsRefused)
{
    // Bob's message is the one at risk; the returned value is kept to compare the stored record
    // with at the end.
    const TextMessage other = insertTextMessage(m_bob, m_room);
    const qint64 messageId = insertTextMessage(m_ann, m_room).textMessageId();
    const struct {
        const char *name;
        std::function<EngineResult<void>()> change;
        EngineRefusal::Reason reason;
        const char *operation;
    } cases[] = {
        {"user",
         [&] {
             // The optional is spelled out because the lambda has no declared return type.
             return users()->changeUser(m_ann, [&](const User &u) {
                 return std::optional<User>(User(m_bob, u.userName(), u.passwordHash(), u.status(), u.isAdmin(),
                                                 u.properties(), u.createdUtcMillis(), u.lastModifiedUtcMillis()));
             });
         },
         EngineRefusal::Reason::InvalidArgument, "::changeUser("},
        {"room",
         [&] {
             return rooms()->changeRoom(m_room, [&](Room room) {
                 room.setRoomId(m_otherRoom);
                 return std::optional<Room>(room);
             });
         },
         EngineRefusal::Reason::InvalidArgument, "::changeRoom("},
        {"text message",
         [&] {
             // A moved message is refused as KeysChanged, where the user and the room give
             // InvalidArgument.
             return messages()->changeTextMessage(messageId, [&](const TextMessage &m) {
                 return std::optional<TextMessage>(TextMessage(
                     other.textMessageId(), m.userId(), m.roomId(), m.parentTextMessageId(), m.textMessageType(),
                     m.textMarkupType(), m.text(), m.properties(), m.createdUtcMillis(), m.lastModifiedUtcMillis()));
             });
         },
         EngineRefusal::Reason::KeysChanged, "::changeTextMessage("},
    };
    // Taken before the attempts, as the unchanged state of the records that a moved id would
    // overwrite.
    const QString bobBefore = users()->userByUserId(m_bob).toString();
    const QString otherRoomBefore = rooms()->roomByRoomId(m_otherRoom).toString();
    events().clear();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Declared after the log capture so that it stands in front of it and forwards to it.
        // Leaving the scope then removes the two in the opposite order.
        CriticalLineFunctions functions;
        const EngineResult<void> refused = c.change();
        EXPECT_EQ(refused.refusal().reason(), c.reason);
        refused.refusal().log();
        EXPECT_EQ(log.criticalCount(), 1) << log.text().toStdString();
        // The line names the operation itself, not a helper or lambda inside it: log filters select by function.
        ASSERT_EQ(functions.functions().size(), 1);
        // Empty when the build records no message context; the name is then left unchecked, while
        // the count above still holds.
        const QString function = functions.functions().constFirst();
        if (!function.isEmpty()) {
            EXPECT_TRUE(function.contains(QLatin1String(c.operation))) << function.toStdString();
            // Compilers spell the body of a lambda in different ways, so both spellings are ruled
            // out.
            EXPECT_FALSE(function.contains(QLatin1String("operator()")) || function.contains(QLatin1String("lambda")))
                << function.toStdString();
        }
    }
    // Refused changes announce nothing, not even for the record they started from.
    EXPECT_TRUE(events().isEmpty());
    EXPECT_EQ(users()->userByUserId(m_bob).toString(), bobBefore);
    EXPECT_EQ(rooms()->roomByRoomId(m_otherRoom).toString(), otherRoomBefore);
    EXPECT_EQ(messages()->textMessageByTextMessageId(other.textMessageId()).toString(), other.toString());
}

// A result is a plain value: copied, handed on and dropped it logs nothing. The caller that finds the refusal a
// fault logs it once, at that point in its own lines, and the line names the engine function that refused.
TEST_F(EngineChangeOperationsTest, ARefusalIsLoggedOnceWhereTheCallerDecidesWhereverTheResultGoes)
{
    // Returns the room as it came. Room 999 does not exist, so the callback merely satisfies the
    // signature.
    const auto keepRoom = [](const Room &room) { return std::optional<Room>(room); };
    LogCapture log;
    CriticalLineFunctions functions;
    {
        std::optional<EngineResult<void>> handedOn;
        {
            const EngineResult<void> refused = rooms()->changeRoom(999, keepRoom);
            // Three copies are made and one is moved out; the other two and the original die at
            // the end of the block. None of that may log.
            std::vector<EngineResult<void>> copies(3, refused);
            handedOn = std::move(copies.back());
        }
        EXPECT_TRUE(handedOn->isRefused());
    }
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();

    const EngineResult<void> refused = rooms()->changeRoom(999, keepRoom);
    const EngineResult<void> copy = refused;
    // The two info lines bracket the logging call, so the order of the messages shows when the
    // refusal was written.
    qInfo("the caller decides");
    // Logged through the copy while the original is left alone, which shows that a copy carries
    // all that the line needs.
    EXPECT_TRUE(copy.logIfRefused());
    qInfo("the caller answers");
    EXPECT_EQ(log.messages(),
              (QStringList{QStringLiteral("the caller decides"), quoted(EngineText::roomNotFound(999)),
                           QStringLiteral("the caller answers")}));
    // The dropped results above share this capture, so a late line from any of them would make the
    // count 2 or more.
    ASSERT_EQ(functions.functions().size(), 1);
    const QString function = functions.functions().constFirst();
    if (!function.isEmpty())
        EXPECT_TRUE(function.contains(QLatin1String("::changeRoom("))) << function.toStdString();
}

} // namespace
