/*
 * Checks the rules for creating, cloning, deleting, moderating, reading, joining and leaving rooms
 * against one fixed population. Most tests are tables: a row names a case, holds a function that
 * builds a watcher and returns its decision, and gives the expected permission, explanation
 * included. The population is written directly through the cache before a watcher exists. Later
 * changes go through the engine instead, because only then do kept watchers decide again, which
 * the tests counting signals depend on. Row order often follows the rule: a requester is chosen
 * who passes the other conditions, so that the expected text points to a single cause.
 */
#include "watcher_fixture.h"
#include "log_capture.h"

#include "engine_text.h"
#include "room_engine.h"
#include "room_permission_watchers.h"
#include "user_engine.h"
#include "user_to_room_relation_engine.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A population that covers every branch of the room rules:
//   pub   public, default flags (no self-add, self-remove allowed): mod (its one moderator), member, admin,
//         suspendedAdmin, restricted (may create no rooms);
//   open  public, self-add allowed, self-remove refused: mod (moderator), member;
//   chat  private: member, admin.
// outsider and outsiderAdmin belong to no room.
class RoomPermissionWatchersTest : public WatcherFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        mod = insertUser(QStringLiteral("mod")).userId();
        member = insertUser(QStringLiteral("member")).userId();
        admin = insertUser(QStringLiteral("admin"), true).userId();
        // Still carries the administrator flag and later joins pub, so a refusal for this user
        // comes from the status and not from a missing membership.
        suspendedAdmin = insertUserWith(QStringLiteral("suspended"), UserStatus::Suspended, true, UserProperties());
        // Both kinds of room are denied personally, while the user stays active and becomes a
        // member of pub. Cloning pub can then fail for this user only because of the right to
        // create rooms.
        UserProperties restrictedProperties;
        restrictedProperties.setPersonalGlobalPermissions(GlobalPermissions::Builder()
                                                              .canCreatePrivateRoom(PermissionState::Denied)
                                                              .canCreatePublicRoom(PermissionState::Denied)
                                                              .build());
        restricted = insertUserWith(QStringLiteral("restricted"), UserStatus::Active, false, restrictedProperties);
        outsider = insertUser(QStringLiteral("outsider")).userId();
        outsiderAdmin = insertUser(QStringLiteral("outsiderAdmin"), true).userId();

        pub = insertRoom(QStringLiteral("pub")).roomId();
        // The only moderator of pub, which the last-moderator cases need. Another one added here
        // would turn those denials into grants.
        addMember(mod, pub, true);
        for (qint64 userId : {member, admin, suspendedAdmin, restricted})
            addMember(userId, pub);

        // The reverse of pub on both flags: outsiders may join by themselves, but plain members
        // may not leave by themselves.
        RoomProperties openProperties;
        openProperties.setCanUserSelfAddToThisRoom(true);
        openProperties.setCanUserSelfRemoveFromThisRoom(false);
        open = insertRoomWith(RoomType::Public, openProperties);
        addMember(mod, open, true);
        addMember(member, open);

        // The one private pair. Creating a private room between these two is refused below,
        // whichever of them asks.
        chat = insertRoomWith(RoomType::Private, RoomProperties());
        addMember(member, chat);
        addMember(admin, chat);
    }

    // Takes the next free id and writes the row through the cache, past the engine, so kept
    // watchers are not told. Use it before they are built.
    qint64 insertRoomWith(const RoomType &type, const RoomProperties &properties)
    {
        const qint64 id = m_cache->roomDao()->nextRoomId();
        m_cache->roomDao()->insertOrReplaceRoom(Room(id, type, QString(), properties, 100, 200));
        return id;
    }

    using EngineFixture::addMember;
    // Declaring this overload would hide the inherited addMember, which the using-declaration
    // above brings back for plain members. An existing membership of the same user and room is
    // replaced, with all its properties reset except the moderator flag given here.
    void addMember(qint64 userId, qint64 roomId, bool isModerator)
    {
        UserToRoomRelationProperties properties;
        properties.setIsModerator(isModerator);
        m_cache->userToRoomRelationDao()->insertOrReplaceUserToRoomRelation(
            UserToRoomRelation(userId, roomId, properties));
    }

    // The membership changed through the engine, so that watchers hear of it.
    void setModerator(qint64 userId, qint64 roomId, bool isModerator)
    {
        // The membership must exist already. Only the moderator flag changes; the other properties
        // are read and written back.
        UserToRoomRelation relation =
            m_engine->userToRoomRelationEngine()->userToRoomRelationByUserIdAndRoomId(userId, roomId);
        UserToRoomRelationProperties properties = relation.properties();
        properties.setIsModerator(isModerator);
        relation.setProperties(properties);
        EXPECT_FALSE(m_engine->userToRoomRelationEngine()->updateUserToRoomRelation(relation).isRefused());
    }

    // Nothing is decided when a row is written. The arguments are copied into the function, and
    // each call builds a temporary watcher, takes its decision and drops it, so the answer
    // reflects the data at the time of the call. The arguments must be in constructor order and
    // all come before the engine; a watcher that takes something after the engine needs a lambda
    // of its own.
    template <typename Watcher, typename... Args>
    std::function<Permission()> decide(Args... args)
    {
        return [=, this] { return Watcher(args..., m_engine).permission(); };
    }

    static Permission granted() { return Permission::granted(); }
    static Permission denied(const QString &explanation = QString()) { return Permission::denied(explanation); }
    static Permission deniedText(const char *explanation) { return denied(QString::fromLatin1(explanation)); }

    qint64 mod = 0, member = 0, admin = 0, suspendedAdmin = 0, restricted = 0, outsider = 0, outsiderAdmin = 0;
    qint64 pub = 0, open = 0, chat = 0;
    // An id that no user of the population has.
    static constexpr qint64 Unknown = 999999;
};

} // namespace

TEST_F(RoomPermissionWatchersTest, SetPublicRoomModerator)
{
    using W = SetPublicRoomModeratorPermissionWatcher;
    // The arguments are room, target, wanted flag and requester. Being an administrator does not
    // replace membership here: outsiderAdmin is refused like any outsider. An unknown room shows
    // up as a missing membership of the requester. In the private room row the requester is a
    // member and an active administrator, so only the room type can refuse. Asking for the state
    // the target already has is a denial too, not a silent success.
    check({
        {"outsider", decide<W>(pub, member, true, outsider),
         denied(EngineText::userToRoomRelationNotFound(outsider, pub))},
        {"outside admin must be a member", decide<W>(pub, member, true, outsiderAdmin),
         denied(EngineText::userToRoomRelationNotFound(outsiderAdmin, pub))},
        {"unknown room", decide<W>(-1, member, true, mod), denied(EngineText::userToRoomRelationNotFound(mod, -1))},
        {"plain member", decide<W>(pub, restricted, true, member),
         deniedText("Room moderator or Admin privilege required")},
        {"suspended admin", decide<W>(pub, member, true, suspendedAdmin),
         deniedText("Room moderator or Admin privilege required")},
        {"private room", decide<W>(chat, member, true, admin), deniedText("Cannot set moderator for private room.")},
        {"target not a member", decide<W>(pub, outsider, true, mod),
         denied(EngineText::userToRoomRelationNotFound(outsider, pub))},
        {"already moderator", decide<W>(pub, mod, true, admin), deniedText("The target user is already moderator")},
        {"already not moderator", decide<W>(pub, member, false, mod),
         deniedText("The target user is already not moderator")},
        {"last moderator", decide<W>(pub, mod, false, mod),
         deniedText("Cannot disable the last moderator in this room.")},
        {"moderator appoints", decide<W>(pub, member, true, mod), granted()},
        {"member admin appoints", decide<W>(pub, member, true, admin), granted()},
    });
}

TEST_F(RoomPermissionWatchersTest, CreateRooms)
{
    using Private = CreatePrivateRoomPermissionWatcher;
    using Public = CreatePublicRoomPermissionWatcher;
    // For private rooms the partner comes first, then the requester. The existing chat of member
    // and admin is found from either side, and a partner of -1 asks whether the requester may
    // create private rooms at all. Apart from the chat with yourself, the refusals carry no
    // explanation, so callers cannot tell an existing chat from a missing right.
    check({
        {"with yourself", decide<Private>(member, member), deniedText("Private chat with yourself")},
        {"new pair", decide<Private>(outsider, member), granted()},
        {"no particular partner", decide<Private>(qint64(-1), member), granted()},
        {"pair has a chat", decide<Private>(admin, member), denied()},
        {"pair has a chat, other way round", decide<Private>(member, admin), denied()},
        {"personally refused", decide<Private>(outsider, restricted), denied()},
        {"suspended admin", decide<Private>(outsider, suspendedAdmin), denied()},
        {"unknown requester", decide<Private>(outsider, Unknown), denied()},
        {"public", decide<Public>(member), granted()},
        {"public, personally refused", decide<Public>(restricted), denied()},
        {"public, suspended admin", decide<Public>(suspendedAdmin), denied()},
        {"public, unknown requester", decide<Public>(Unknown), denied()},
    });
}

TEST_F(RoomPermissionWatchersTest, ClonePublicRoom)
{
    using W = ClonePublicRoomPermissionWatcher;
    // The room type is judged before membership: an outsider asking about the private chat gets
    // the text about public rooms, not the one about a missing membership. For a public room the
    // requester must be a member and also have the right to create rooms, which is what stops
    // restricted.
    check({
        {"unknown room", decide<W>(qint64(-5), member), denied(EngineText::roomNotFound(-5))},
        {"private, member", decide<W>(chat, member), deniedText("Only Public room can be cloned")},
        {"private, outsider", decide<W>(chat, outsider), deniedText("Only Public room can be cloned")},
        {"outsider", decide<W>(pub, outsider), denied(EngineText::userToRoomRelationNotFound(outsider, pub))},
        {"member may create rooms", decide<W>(pub, member), granted()},
        {"member may not create rooms", decide<W>(pub, restricted), denied()},
    });
}

TEST_F(RoomPermissionWatchersTest, DeleteRoom)
{
    using W = DeleteRoomPermissionWatcher;
    // An active administrator may delete a room without belonging to it, while others need a
    // membership first. In a private chat membership is enough; in a public room it takes a
    // moderator. The suspended administrator is a member of pub, so the refusal is about the
    // status.
    check({
        {"unknown requester", decide<W>(pub, Unknown), denied(EngineText::userNotFound(Unknown))},
        {"suspended admin", decide<W>(pub, suspendedAdmin), deniedText("UserStatus must be active.")},
        {"unknown room", decide<W>(qint64(-1), admin), denied(EngineText::roomNotFound(-1))},
        {"admin outside the room", decide<W>(pub, outsiderAdmin), granted()},
        {"outsider", decide<W>(pub, outsider), denied(EngineText::userToRoomRelationNotFound(outsider, pub))},
        {"private chat member", decide<W>(chat, member), granted()},
        {"plain member of a public room", decide<W>(pub, member), deniedText("Unhandled RoomType:Public")},
        {"moderator", decide<W>(pub, mod), granted()},
    });
}

TEST_F(RoomPermissionWatchersTest, ModerateAndReadRoom)
{
    using Moderate = ModeratePublicRoomPermissionWatcher;
    using Read = ReadRoomContentPermissionWatcher;
    // Unlike deletion, moderation demands membership even of an administrator, so outsiderAdmin is
    // refused here and granted there. Reading asks for membership alone: an unknown room is
    // reported as a missing membership, not as a missing room, and being an administrator gives no
    // way in.
    check({
        {"unknown requester", decide<Moderate>(pub, Unknown), denied(EngineText::userNotFound(Unknown))},
        {"suspended admin", decide<Moderate>(pub, suspendedAdmin), deniedText("UserStatus must be active.")},
        {"unknown room", decide<Moderate>(qint64(-1), mod), denied(EngineText::roomNotFound(-1))},
        {"admin outside the room", decide<Moderate>(pub, outsiderAdmin),
         denied(EngineText::userToRoomRelationNotFound(outsiderAdmin, pub))},
        {"private room", decide<Moderate>(chat, member), deniedText("The meeting room type expected.")},
        {"plain member", decide<Moderate>(pub, member), deniedText("Moderator or admin rights required")},
        {"moderator", decide<Moderate>(pub, mod), granted()},
        {"member admin", decide<Moderate>(pub, admin), granted()},
        {"read, member", decide<Read>(chat, member), granted()},
        {"read, admin outside the room", decide<Read>(pub, outsiderAdmin),
         denied(EngineText::userToRoomRelationNotFound(outsiderAdmin, pub))},
        {"read, unknown room", decide<Read>(qint64(-1), member),
         denied(EngineText::userToRoomRelationNotFound(member, -1))},
    });
}

TEST_F(RoomPermissionWatchersTest, SelfAddAndSelfRemove)
{
    using Add = CanUserSelfAddToRoomPermissionWatcher;
    using Remove = CanUserSelfRemoveFromRoomPermissionWatcher;
    // Has to be in place before the table runs, because the last check reads what the decisions
    // logged.
    const LogCapture log(QtCriticalMsg);
    // The room's flag binds ordinary users only. An active administrator may join a closed room,
    // and a moderator or an active administrator may leave a refusing one. This rule does not ask
    // whether the requester is in the room: outsiderAdmin is granted removal from open without
    // being a member. Removing a user through RemoveUserFromPublicRoomPermissionWatcher does check
    // that.
    check({
        {"add, unknown room", decide<Add>(qint64(-1), outsider), denied(EngineText::roomNotFound(-1))},
        {"add, private room", decide<Add>(chat, outsiderAdmin), deniedText("Only RoomType::Public is allowed")},
        {"add, closed room", decide<Add>(pub, outsider), denied()},
        {"add, open room", decide<Add>(open, outsider), granted()},
        {"add, admin to a closed room", decide<Add>(pub, outsiderAdmin), granted()},
        {"add, suspended admin to a closed room", decide<Add>(pub, suspendedAdmin), denied()},
        {"remove, unknown room", decide<Remove>(qint64(-1), member), denied(EngineText::roomNotFound(-1))},
        {"remove, private room", decide<Remove>(chat, member), deniedText("Only RoomType::Public is allowed")},
        {"remove, room allows it", decide<Remove>(pub, member), granted()},
        {"remove, room refuses it", decide<Remove>(open, member), denied()},
        {"remove, moderator of a refusing room", decide<Remove>(open, mod), granted()},
        {"remove, admin of a refusing room", decide<Remove>(open, outsiderAdmin), granted()},
        {"remove, outsider of a refusing room", decide<Remove>(open, outsider), denied()},
    });
    // Asking about a room one is not in is an ordinary question, not a fault worth a log line.
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
}

TEST_F(RoomPermissionWatchersTest, AddUserToPublicRoom)
{
    using W = AddUserToPublicRoomPermissionWatcher;
    // The skip flag follows the engine in the constructor, so decide() cannot build this watcher.
    const auto add = [this](qint64 target, qint64 room, qint64 requester, bool skip = false) {
        return [=, this] { return W(target, room, requester, m_engine, skip).permission(); };
    };
    // Moderators and active administrators may add others, the latter even from outside the room.
    // For everyone else the room's self-add flag helps only when target and requester are the same
    // user. The skip flag drops the check that the target exists: the same unknown id is denied
    // without it and granted with it. An unknown or private room is refused without an
    // explanation, even to an administrator.
    check({
        {"moderator adds a user", add(outsider, pub, mod), granted()},
        {"member admin adds a user", add(outsider, pub, admin), granted()},
        {"outside admin adds a user", add(outsider, pub, outsiderAdmin), granted()},
        {"plain member, closed room", add(outsider, pub, member), denied()},
        {"suspended admin", add(outsider, pub, suspendedAdmin), denied()},
        {"self-add to an open room", add(outsider, open, outsider), granted()},
        // A room that lets users join lets them bring only themselves.
        {"another user into an open room, by an outsider", add(outsiderAdmin, open, outsider), denied()},
        {"another user into an open room, by a plain member", add(outsider, open, member), denied()},
        {"unknown target", add(Unknown, pub, mod), deniedText("User is not exists")},
        {"unknown target, check skipped", add(Unknown, pub, mod, true), granted()},
        {"target already in the room", add(member, pub, mod), deniedText("User is already in Room")},
        {"unknown room", add(outsider, qint64(-1), outsiderAdmin), denied()},
        {"private room", add(outsider, chat, admin), denied()},
    });
}

TEST_F(RoomPermissionWatchersTest, AddUserToPublicRooms)
{
    using W = AddUserToPublicRoomsPermissionWatcher;
    // The list is copied into the returned function, because the braced list in a row is gone by
    // the time the row is run.
    const auto add = [this](qint64 target, const QList<qint64> &rooms, qint64 requester) {
        return [=, this] { return W(target, rooms, requester, m_engine, false).permission(); };
    };
    // The rooms are judged in list order and the first refusal is the answer. For restricted, open
    // grants, then pub refuses because the user is already there, and that text is returned. With
    // open, chat, pub the private chat refuses first, so the explanation is empty. An empty list
    // has nothing to refuse and grants, even to a plain member who could not add anyone to pub.
    check({
        {"every room grants", add(outsider, {pub, open}, mod), granted()},
        {"empty list", add(outsider, {}, member), granted()},
        {"first refusal explained", add(restricted, {open, pub, chat}, mod), deniedText("User is already in Room")},
        {"first refusal without explanation", add(outsider, {open, chat, pub}, mod), denied()},
        {"unknown target", add(Unknown, {open}, mod), deniedText("User is not exists")},
    });
}

TEST_F(RoomPermissionWatchersTest, RemoveUserFromPublicRoom)
{
    using W = RemoveUserFromPublicRoomPermissionWatcher;
    // Target, room and requester, in this order. A missing membership of the target is reported
    // even when target and requester are the same. The last moderator of a room cannot be removed
    // by anyone tried here, neither by himself nor by an administrator, although both may remove
    // other members.
    check({
        {"member leaves a room that allows it", decide<W>(member, pub, member), granted()},
        {"member leaves a room that refuses it", decide<W>(member, open, member), denied()},
        {"plain member removes another", decide<W>(restricted, pub, member), denied()},
        {"moderator removes a member", decide<W>(member, pub, mod), granted()},
        {"member admin removes a member", decide<W>(member, pub, admin), granted()},
        {"target not a member", decide<W>(outsider, pub, mod),
         denied(EngineText::userToRoomRelationNotFound(outsider, pub))},
        {"outsider leaves", decide<W>(outsider, pub, outsider),
         denied(EngineText::userToRoomRelationNotFound(outsider, pub))},
        {"last moderator leaves", decide<W>(mod, pub, mod),
         deniedText("Removing last Moderator from Public Room is forbidden")},
        {"admin removes the last moderator", decide<W>(mod, pub, admin),
         deniedText("Removing last Moderator from Public Room is forbidden")},
        {"unknown room", decide<W>(member, qint64(-1), member),
         denied(EngineText::userToRoomRelationNotFound(member, -1))},
    });

    // With a second moderator the first may go, even from a room that refuses self-removal.
    setModerator(member, open, true);
    // The rows are evaluated after the change above, so open now has mod and member as moderators
    // and one remains when mod goes.
    check({{"one of two moderators leaves", decide<W>(mod, open, mod), granted()}});
}

TEST_F(RoomPermissionWatchersTest, TheLastModeratorAnswerFollowsTheMemberships)
{
    // Asks whether mod may give up his own moderator flag in pub, where he is the only one who has
    // it.
    SetPublicRoomModeratorPermissionWatcher watcher(pub, mod, false, mod, m_engine);
    QSignalSpy changed(&watcher, &PermissionWatcher::changed);
    EXPECT_EQ(watcher.permission().explanation(), "Cannot disable the last moderator in this room.");

    // A second moderator removes the obstacle, so the kept watcher turns from denied to granted
    // with one signal.
    setModerator(member, pub, true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(watcher.permission().isGranted());

    // An event that leaves the answer as it is signals nothing.
    EXPECT_FALSE(m_engine->userToRoomRelationEngine()
                     ->createUserToRoomRelation(UserToRoomRelation(outsider, pub, UserToRoomRelationProperties()))
                     .isRefused());
    EXPECT_EQ(changed.count(), 1);

    // Taking the flag back makes mod the last moderator again. The joined outsider does not count,
    // being a plain member.
    setModerator(member, pub, false);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(watcher.permission().explanation(), "Cannot disable the last moderator in this room.");
}

TEST_F(RoomPermissionWatchersTest, OpeningARoomLetsTheOutsiderJoin)
{
    CanUserSelfAddToRoomPermissionWatcher watcher(pub, outsider, m_engine);
    QSignalSpy changed(&watcher, &PermissionWatcher::changed);
    EXPECT_FALSE(watcher.permission().isGranted());

    // The room is read, changed and written back whole, so self-removal and the other properties
    // stay as they were. Only the self-add flag can explain the new answer.
    Room room = m_engine->roomEngine()->roomByRoomId(pub);
    RoomProperties properties = room.properties();
    properties.setCanUserSelfAddToThisRoom(true);
    room.setProperties(properties);
    EXPECT_FALSE(m_engine->roomEngine()->updateRoom(room).isRefused());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(watcher.permission().isGranted());
}

TEST_F(RoomPermissionWatchersTest, PinArchiveAndMuteLogTheirMissesAndHearOnlyMembershipUpdatesOfTheirRoom)
{
    using W = SetRoomPinnedOrArchivedOrMutedPermissionWatcher;
    {
        // Kept in a block of its own, so that this capture ends before the next one starts.
        const LogCapture log(QtCriticalMsg);
        check({
            {"member", decide<W>(pub, member), granted()},
            {"outsider", decide<W>(pub, outsider), denied()},
            {"unknown room", decide<W>(qint64(-1), member), denied()},
        });
        // The granted row logs nothing, and the other two log one line each in table order. An
        // unknown room is logged as a missing room, while a known room without the requester is
        // logged as a missing membership. The permission itself carries neither text.
        EXPECT_EQ(log.criticals(),
                  QStringList({quoted(EngineText::userToRoomRelationNotFound(outsider, pub)),
                               quoted(EngineText::roomNotFound(-1))}));
    }

    // The watcher is built for an outsider, so its first decision already logs a miss.
    const LogCapture log(QtCriticalMsg);
    W watcher(pub, outsider, m_engine);
    QSignalSpy changed(&watcher, &PermissionWatcher::changed);

    // Joining is announced as a created membership, which this watcher does not follow.
    EXPECT_FALSE(m_engine->userToRoomRelationEngine()
                     ->createUserToRoomRelation(UserToRoomRelation(outsider, pub, UserToRoomRelationProperties()))
                     .isRefused());
    EXPECT_EQ(changed.count(), 0);
    // The membership exists by now, but the kept decision is still the one from construction. A
    // watcher built at this point would grant.
    EXPECT_FALSE(watcher.permission().isGranted());

    // An update of a membership of another room neither.
    setModerator(member, open, true);
    EXPECT_EQ(changed.count(), 0);

    // Any update of a membership of its room, whoever's, makes it decide again.
    setModerator(member, pub, true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(watcher.permission().isGranted());
}

TEST_F(RoomPermissionWatchersTest, CloneKeepsEveryField)
{
    QObject owner;
    // The target does not exist, so this is granted only because the last argument skips that
    // check. A clone that lost the flag would deny with "User is not exists".
    const AddUserToPublicRoomsPermissionWatcher rooms(Unknown, {open}, mod, m_engine, true);
    // Without a parent the caller owns the clone, hence the unique_ptr. The clones further down
    // belong to owner.
    const std::unique_ptr<PermissionWatcher> rooms2(rooms.clone(nullptr));
    EXPECT_TRUE(rooms.permission().isGranted());
    EXPECT_EQ(rooms2->permission(), rooms.permission());
    EXPECT_NE(dynamic_cast<AddUserToPublicRoomsPermissionWatcher *>(rooms2.get()), nullptr);

    // The wanted flag is false and member is no moderator, which gives the explanation checked
    // below. A clone that turned the flag into true would be granted instead, and one that mixed
    // up target and requester would report the last moderator.
    const SetPublicRoomModeratorPermissionWatcher moderator(pub, member, false, mod, m_engine);
    PermissionWatcher *moderator2 = moderator.clone(&owner);
    EXPECT_EQ(moderator2->parent(), &owner);
    EXPECT_EQ(moderator2->permission().explanation(), "The target user is already not moderator");

    // The private chat gives an explanation that pub would not, so the text also shows that the
    // clone kept the room.
    const ClonePublicRoomPermissionWatcher cloneRule(chat, member, m_engine);
    EXPECT_EQ(cloneRule.clone(&owner)->permission().explanation(), "Only Public room can be cloned");
}
