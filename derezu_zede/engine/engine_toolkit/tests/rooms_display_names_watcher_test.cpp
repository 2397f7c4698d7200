/*
 * Tests the display names a viewer gets for a room, and the signals sent when they change, against
 * a real engine. A test asks for some names first, because the watcher refreshes and signals only
 * names it already keeps, then changes a user, room or membership through the engines and compares
 * the recorded signals and the names. Set-up writes come before the first request for a name, so
 * they leave no signals behind. Expected signals are listed in the order sent, highest user id
 * first within one change.
 */
#include "engine_fixture.h"
#include "log_capture.h"

#include "commit_gate.h"
#include "engine_text.h"
#include "room_engine.h"
#include "rooms_display_names_watcher.h"
#include "user_engine.h"
#include "user_to_room_relation_engine.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class RoomsDisplayNamesWatcherTest : public EngineFixture
{
protected:
    // The base set-up comes first because it provides the engine. The spy is attached before a
    // test makes its first change, so changes() covers the whole test unless it is cleared.
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_watcher = RoomsDisplayNamesWatcher::instance(m_engine);
        m_changes = std::make_unique<QSignalSpy>(m_watcher, &RoomsDisplayNamesWatcher::roomDisplayNameChanged);
    }

    // More than a read: the first call for a room and viewer puts the name among the kept ones,
    // and without it a later change sends that viewer no signal.
    QString name(qint64 roomId, qint64 userId) { return m_watcher->roomDisplayName(roomId, userId); }

    // A user whose display name is the nickname.
    User insertNamedUser(const QString &userName, const QString &nickname)
    {
        // Written without an announcement, so this is for set-up, before a name that shows the
        // user has been asked for.
        return rename(insertUser(userName), nickname, false);
    }

    // The user with another nickname, stored through the user engine when announce is set.
    User rename(const User &user, const QString &nickname, bool announce = true)
    {
        UserProperties properties = user.properties();
        properties.setNickname(nickname);
        // The remaining fields are copied from the given user, so the stored record differs in the
        // nickname alone.
        const User renamed(user.userId(), user.userName(), user.passwordHash(), user.status(), user.isAdmin(),
                           properties, user.createdUtcMillis(), user.lastModifiedUtcMillis());
        if (announce)
            EXPECT_FALSE(m_engine->userEngine()->updateUser(renamed).isRefused());
        else
            m_cache->userDao()->insertOrReplaceUser(renamed);
        return renamed;
    }

    // The signals so far as "roomId:userId", in order.
    QStringList changes() const
    {
        QStringList texts;
        for (const QList<QVariant> &arguments : *m_changes)
            texts.append(QStringLiteral("%1:%2").arg(arguments.at(0).toLongLong()).arg(arguments.at(1).toLongLong()));
        return texts;
    }
    // Builds the same text as changes(), for the expected side of a comparison.
    static QString change(qint64 roomId, qint64 userId) { return QStringLiteral("%1:%2").arg(roomId).arg(userId); }

    RoomsDisplayNamesWatcher *m_watcher = nullptr;
    std::unique_ptr<QSignalSpy> m_changes;
};

} // namespace

TEST_F(RoomsDisplayNamesWatcherTest, OneSharedWatcherPerEngine)
{
    EXPECT_EQ(RoomsDisplayNamesWatcher::instance(m_engine), m_watcher);
    EXPECT_EQ(m_watcher->parent(), m_engine);
    EXPECT_EQ(m_watcher->objectName(), "RoomsDisplayNamesWatcher::instance");
}

// The viewer is left out of a private chat's title. Renaming bob therefore composes Robert for
// ann, while bob's own title comes out as Annie again and, being equal to the kept one, is not
// signalled.
TEST_F(RoomsDisplayNamesWatcherTest, APrivateChatShowsEachMemberTheOtherAndFollowsARename)
{
    const User ann = insertNamedUser(QStringLiteral("ann"), QStringLiteral("Annie"));
    const User bob = insertNamedUser(QStringLiteral("bob"), QStringLiteral("Bobby"));
    EXPECT_FALSE(m_engine->roomEngine()->createPrivateRoom(ann.userId(), bob.userId()).isRefused());
    const qint64 chat = m_engine->roomEngine()->findPrivateRoomByUserIds(ann.userId(), bob.userId()).roomId();
    // These two requests also make both views known to the watcher before the rename.
    EXPECT_EQ(name(chat, ann.userId()), "Bobby");
    EXPECT_EQ(name(chat, bob.userId()), "Annie");

    rename(bob, QStringLiteral("Robert"));

    // Only ann's view changed: bob still sees ann.
    EXPECT_EQ(changes(), QStringList{change(chat, ann.userId())});
    EXPECT_EQ(name(chat, ann.userId()), "Robert");
    EXPECT_EQ(name(chat, bob.userId()), "Annie");
}

TEST_F(RoomsDisplayNamesWatcherTest, ANamedPublicRoomShowsItsNameAndARenameIsSignalledHighestViewerFirst)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 bob = insertUser(QStringLiteral("bob")).userId();
    const qint64 carl = insertUser(QStringLiteral("carl")).userId();
    Room room = insertRoom(QStringLiteral("Lobby"));
    for (qint64 userId : {ann, bob, carl})
        addMember(userId, room.roomId());
    // bob is a member but is left out here on purpose, so that his missing signal can be checked.
    EXPECT_EQ(name(room.roomId(), ann), "Lobby");
    EXPECT_EQ(name(room.roomId(), carl), "Lobby");

    room.setRoomName(QStringLiteral("Hall"));
    QStringList namesSeenDuringSignals;
    // Reads both names during each signal. Two signals with two reads give four entries, and the
    // first signal, sent for carl, must already find ann's new name.
    QObject::connect(m_watcher, &RoomsDisplayNamesWatcher::roomDisplayNameChanged, m_watcher,
                     [&](qint64 roomId) { namesSeenDuringSignals << name(roomId, ann) << name(roomId, carl); });
    EXPECT_FALSE(m_engine->roomEngine()->updateRoom(room).isRefused());

    // bob never asked, so nothing is signalled for him; the receivers see every new name from the first signal.
    EXPECT_EQ(changes(), (QStringList{change(room.roomId(), carl), change(room.roomId(), ann)}));
    EXPECT_EQ(namesSeenDuringSignals, (QStringList{"Hall", "Hall", "Hall", "Hall"}));
    EXPECT_EQ(name(room.roomId(), bob), "Hall");
}

TEST_F(RoomsDisplayNamesWatcherTest, RoomsWithoutAStoredNameShowTheirMembers)
{
    // Members 5 and 7 of an unnamed public room, each with one way to a display name.
    for (int i = 1; i <= 4; ++i)
        insertUser(QStringLiteral("filler%1").arg(i));
    User five = insertUser(QStringLiteral("five"));
    insertUser(QStringLiteral("six"));
    const User seven = insertNamedUser(QStringLiteral("seven"), QStringLiteral("  Seven  "));
    ASSERT_EQ(five.userId(), 5);
    ASSERT_EQ(seven.userId(), 7);
    UserProperties properties;
    properties.setFirstName(QStringLiteral("Fifi"));
    properties.setLastName(QStringLiteral("Five"));
    // Has a first and a last name but no nickname, so the display name is made of those two. Seven
    // has a nickname whose outer spaces must not appear in the title.
    five = User(5, five.userName(), five.passwordHash(), five.status(), false, properties, 1, 1);
    m_cache->userDao()->insertOrReplaceUser(five);
    const qint64 unnamed = insertRoom(QString()).roomId();
    // Added in the order 7, 5, while the title is expected to list 5 first: it does not follow the
    // order of joining.
    addMember(7, unnamed);
    addMember(5, unnamed);
    // A chat with oneself and a room without members have nobody else to show.
    const qint64 self = m_engine->roomEngine()->nextRoomId();
    // Created with its single membership given directly, since createPrivateRoom() takes two
    // users. The id is fetched beforehand because the room and the relation must carry the same
    // one.
    EXPECT_FALSE(m_engine->roomEngine()
                     ->createRoom(Room(self, RoomType::Private, QString(), RoomProperties(), 1, 1),
                                  UserToRoomRelationSet({UserToRoomRelation(5, self, {})}))
                     .isRefused());
    const qint64 empty = insertRoom(QString()).roomId();

    EXPECT_EQ(name(unnamed, 5), "Fifi Five, Seven");
    EXPECT_EQ(name(unnamed, 7), "Fifi Five, Seven");
    // User 1 is not a member. The watcher does not check membership, and a public room's title
    // leaves no viewer out.
    EXPECT_EQ(name(unnamed, 1), "Fifi Five, Seven");
    // The only member is the viewer, who is skipped, so the title falls back to the room id. The
    // empty room gets there for want of members.
    EXPECT_EQ(name(self, 5), QString::number(self));
    EXPECT_EQ(name(empty, 5), QString::number(empty));
}

TEST_F(RoomsDisplayNamesWatcherTest, JoiningAndLeavingChangeTheNamesOfAnUnnamedRoom)
{
    const User ann = insertNamedUser(QStringLiteral("ann"), QStringLiteral("Ann"));
    const User bob = insertNamedUser(QStringLiteral("bob"), QStringLiteral("Bob"));
    const User carl = insertNamedUser(QStringLiteral("carl"), QStringLiteral("Carl"));
    const qint64 room = insertRoom(QString()).roomId();
    addMember(ann.userId(), room);
    addMember(bob.userId(), room);
    EXPECT_EQ(name(room, ann.userId()), "Ann, Bob");
    EXPECT_EQ(name(room, bob.userId()), "Ann, Bob");

    EXPECT_FALSE(m_engine->userToRoomRelationEngine()
                     ->createUserToRoomRelation(UserToRoomRelation(carl.userId(), room, {}))
                     .isRefused());
    // carl is a member now but has not asked for the name, so just the two kept views are
    // signalled.
    EXPECT_EQ(changes(), (QStringList{change(room, bob.userId()), change(room, ann.userId())}));
    EXPECT_EQ(name(room, ann.userId()), "Ann, Bob, Carl");

    // The spy collects from the start of the test; clearing it leaves the signals of the departure
    // alone.
    m_changes->clear();
    EXPECT_FALSE(m_engine->userToRoomRelationEngine()
                     ->deleteUserToRoomRelationByUserIdAndRoomId(bob.userId(), room)
                     .isRefused());
    // bob has left: his view is neither refreshed nor signalled.
    EXPECT_EQ(changes(), QStringList{change(room, ann.userId())});
    EXPECT_EQ(name(room, ann.userId()), "Ann, Carl");
    // This is the title bob got when carl joined. The refresh after his departure goes through the
    // remaining members and passes his kept name by.
    EXPECT_EQ(name(room, bob.userId()), "Ann, Bob, Carl");
}

TEST_F(RoomsDisplayNamesWatcherTest, OneWhoComesBackToARenamedRoomSeesItsNewName)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 bob = insertUser(QStringLiteral("bob")).userId();
    Room room = insertRoom(QStringLiteral("Lobby"));
    addMember(ann, room.roomId());
    addMember(bob, room.roomId());
    EXPECT_EQ(name(room.roomId(), ann), "Lobby");
    EXPECT_EQ(name(room.roomId(), bob), "Lobby");
    UserToRoomRelationEngine *relations = m_engine->userToRoomRelationEngine();
    // No signal comes from this: the room has a stored name, and the watcher stops once it finds
    // that the one who left has no membership.
    EXPECT_FALSE(relations->deleteUserToRoomRelationByUserIdAndRoomId(bob, room.roomId()).isRefused());
    room.setRoomName(QStringLiteral("Hall"));
    EXPECT_FALSE(m_engine->roomEngine()->updateRoom(room).isRefused());
    EXPECT_EQ(changes(), QStringList{change(room.roomId(), ann)});
    EXPECT_EQ(name(room.roomId(), bob), "Lobby"); // seen last while a member

    // For a named room a join refreshes just the one who joined. bob's kept Lobby differs from
    // Hall, so he is signalled, while ann's view is not looked at again.
    EXPECT_FALSE(relations->createUserToRoomRelation(UserToRoomRelation(bob, room.roomId(), {})).isRefused());

    // The spy was not cleared, so the first entry is still the one from the rename.
    EXPECT_EQ(changes(), (QStringList{change(room.roomId(), ann), change(room.roomId(), bob)}));
    EXPECT_EQ(name(room.roomId(), bob), "Hall");
}

TEST_F(RoomsDisplayNamesWatcherTest, ADeletedUserLeavesTheNamesOfItsRooms)
{
    const User ann = insertNamedUser(QStringLiteral("ann"), QStringLiteral("Ann"));
    const User bob = insertNamedUser(QStringLiteral("bob"), QStringLiteral("Bob"));
    const User carl = insertNamedUser(QStringLiteral("carl"), QStringLiteral("Carl"));
    const qint64 room = insertRoom(QString()).roomId();
    for (const User &user : {ann, bob, carl})
        addMember(user.userId(), room);
    EXPECT_EQ(name(room, ann.userId()), "Ann, Bob, Carl");
    EXPECT_EQ(name(room, bob.userId()), "Ann, Bob, Carl");

    m_engine->userEngine()->deleteUserByUserId(bob.userId());

    // One signal, though the room is refreshed twice: the removed membership already turns ann's
    // title into Ann, Carl, and the refresh for the deleted user finds it unchanged. carl never
    // asked, and bob's view is dropped.
    EXPECT_EQ(changes(), QStringList{change(room, ann.userId())});
    EXPECT_EQ(name(room, ann.userId()), "Ann, Carl");
}

TEST_F(RoomsDisplayNamesWatcherTest, AMissingRoomShowsItsIdAndADeletedRoomIsComposedAgain)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 room = insertRoom(QStringLiteral("Lobby")).roomId();
    addMember(ann, room);
    {
        // The block ends this capture before the next one starts, so that each sees a single
        // critical line.
        LogCapture log(QtCriticalMsg);
        EXPECT_EQ(name(9999, ann), "9999");
        EXPECT_EQ(name(9999, ann), "9999"); // kept like any other name: one line only
        EXPECT_EQ(log.singleCritical(), quoted(EngineText::roomNotFound(9999)));
    }
    EXPECT_EQ(name(room, ann), "Lobby");

    EXPECT_FALSE(m_engine->roomEngine()->deleteRoomByRoomId(room).isRefused());

    LogCapture log(QtCriticalMsg);
    // The deletion dropped the kept Lobby, so the name is composed again. The room is not found,
    // which logs a line and gives the id.
    EXPECT_EQ(name(room, ann), QString::number(room));
    EXPECT_EQ(log.singleCritical(), quoted(EngineText::roomNotFound(room)));
    // Names dropped with their room are not signalled; a viewer finds out on the next request.
    EXPECT_TRUE(changes().isEmpty());
}

TEST_F(RoomsDisplayNamesWatcherTest, NamesMadeFromRolledBackWritesAreMadeAgainFromWhatIsStored)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    Room room = insertRoom(QStringLiteral("Lobby"));
    addMember(ann, room.roomId());
    // Closes the set-up's writes, so that the roll-back below undoes the rename and leaves the
    // room and its first name stored.
    finishTurn();

    room.setRoomName(QStringLiteral("Hall"));
    EXPECT_FALSE(m_engine->roomEngine()->updateRoom(room).isRefused());
    // The first request for this name, made while the rename can still be undone, so Hall is now
    // kept.
    EXPECT_EQ(name(room.roomId(), ann), "Hall");
    // The rename's writes are undone, as when a request fails half way.
    CommitGate::rollBack();
    // The roll-back made the watcher forget its kept names. Otherwise this would still answer
    // Hall, a name no longer stored anywhere.
    EXPECT_EQ(name(room.roomId(), ann), "Lobby");
}
