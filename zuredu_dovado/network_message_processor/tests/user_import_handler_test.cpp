/*
 * Sends lists of accounts to the server as an administrator's import request and checks which
 * users, memberships, log lines and client events come out of it. The rooms are written to storage
 * before a test starts, so a test can name them by id in the elements it builds. The request runs
 * through a logged-in client, and the results are then read back from the engine, where names and
 * passwords appear in their cleaned form. The last test calls the import function directly,
 * without a request, to look at how it treats the engine's signal blocking.
 */
#include "user_handler_fixture.h"

#include "user/import_users_request_handler.h"

#include "commit_gate.h"
#include "data_sync_required_event.h"
#include "data_sync_required_event_sender.h"
#include "engine_event_handler.h"
#include "import_users_request.h"
#include "log_capture.h"
#include "room_dao.h"
#include "room_engine_events.h"
#include "rooms_display_names_watcher.h"
#include "user_to_room_relation_engine.h"

using namespace client_server_protocol;
using network_message_processor_impl::ImportUsersRequestHandler;

namespace {

class UserImportHandlerTest : public UserHandlerFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: it creates the users, and m_ann is still 0 before it.
        UserHandlerFixture::SetUp();
        m_public = insertRoom(QStringLiteral("public")).roomId();
        m_private = insertRoomOf(RoomType::Private, QString(), false);
        // This room takes in new users by itself, so accounts of an import are expected here
        // without naming it.
        m_automatic = insertRoomOf(RoomType::Public, QStringLiteral("everyone"), true);
        // Named after its members: the import changes its name.
        m_unnamed = insertRoomOf(RoomType::Public, QString(), false);
        // With ann as its one member the room's display name starts as "ann", which a later test
        // relies on.
        addMember(m_ann, m_unnamed);
        finishTurn();
        server()->engineEventHandler()->dataSyncRequiredEventSender()->setIntervalsForTest(10, 50);
    }

    // Stores a room through the DAO, without a request, and returns the id it drew there. An empty
    // name leaves the room to be shown by its members.
    qint64 insertRoomOf(RoomType::Value type, const QString &name, bool automatic)
    {
        RoomProperties properties;
        properties.setAutoAddNewUsersToThisRoom(automatic);
        const Room room(storage()->roomDao()->nextRoomId(), type, name, properties, 100, 200);
        storage()->roomDao()->insertOrReplaceRoom(room);
        return room.roomId();
    }

    // Builds one account of an import. The defaults give an active user with a password and no
    // rooms, so a test spells out just what it is about. The two room sets are independent: a room
    // may stand in the moderated set alone.
    static UserToImport element(const QString &userName, const QString &password = QStringLiteral("pw"),
                                const FlatSet<qint64> &roomIds = {}, const FlatSet<qint64> &moderatedRoomIds = {},
                                UserStatus::Value status = UserStatus::Active)
    {
        return UserToImport(userName, password, status, false, UserProperties(), roomIds, moderatedRoomIds);
    }

    // Raises the request id before use, so two imports of one test never share an id. The result
    // is null when no answer came, which callers have to check before they look into it.
    std::shared_ptr<ImportUsersResponse> import(const LoggedInClient &client, const QList<UserToImport> &users)
    {
        return call<ImportUsersResponse>(client, ImportUsersRequest(++m_requestId, users));
    }

    User userNamed(const QString &userName) const { return engine()->userEngine()->userByUserName(userName); }

    // userId -> moderator flag of the user's memberships.
    QMap<qint64, bool> membershipsOf(qint64 userId) const
    {
        QMap<qint64, bool> memberships;
        const UserToRoomRelationSet relations = engine()->userToRoomRelationEngine()->userToRoomRelationsByUserId(userId);
        // The map is ordered by room id, so a comparison with an expected map does not depend on
        // the order of the relations.
        for (const UserToRoomRelation &relation : relations.relations())
            memberships.insert(relation.roomId(), relation.properties().isModerator());
        return memberships;
    }

    // Room ids, 0 until SetUp has stored the rooms.
    qint64 m_public = 0;
    qint64 m_private = 0;
    qint64 m_automatic = 0;
    qint64 m_unnamed = 0;
    quint32 m_requestId = 0;
};

// Eight elements go in and three accounts come out: carol, frank and gina. The other five are a
// repeat within the list, a name already stored, a blank name, a name with an inner space and a
// refused status.
TEST_F(UserImportHandlerTest, AccountsAreCreatedUnderCleanNamesAndBadElementsSkipped)
{
    const LoggedInClient root = loggedInClient(m_root);
    const qsizetype before = engine()->userEngine()->allUsers().users().size();
    LogCapture log(QtCriticalMsg);
    // "  Carol " loses its outer spaces and capitals and becomes "carol", so "CAROL" collides with
    // an account made a moment earlier by the same request.
    const auto response = import(root, {
                                           element(QStringLiteral("  Carol "), QStringLiteral(" pw ")),
                                           element(QStringLiteral("CAROL")),
                                           element(QStringLiteral("ANN")),
                                           element(QStringLiteral("   ")),
                                           element(QStringLiteral("d ave")),
                                           element(QStringLiteral("erin"), QStringLiteral("pw"), {}, {},
                                                   UserStatus::DeletionInProgress),
                                           element(QStringLiteral("frank"), QStringLiteral("  ")),
                                           element(QStringLiteral("gina"), QString()),
                                       });
    ASSERT_NE(response, nullptr);
    // Skipped elements do not fail the request. The answer carries no error, and the reasons are
    // found in the log.
    EXPECT_EQ(response->error().errorCode(), 0);

    const User carol = userNamed(QStringLiteral("carol"));
    ASSERT_FALSE(carol.isNull());
    // The password was sent as " pw " and is checked as "pw": its outer spaces are cut off as
    // well.
    EXPECT_TRUE(hasPassword(carol.userId(), QStringLiteral("pw")));
    // No password: an account nobody logs into until an administrator sets one.
    EXPECT_EQ(userNamed(QStringLiteral("frank")).passwordHash(), PasswordStore::unusable());
    // A null password ends up the same as one of spaces only.
    EXPECT_EQ(userNamed(QStringLiteral("gina")).passwordHash(), PasswordStore::unusable());
    EXPECT_EQ(engine()->userEngine()->allUsers().users().size(), before + 3);
    // The refused "ANN" has left the existing account's name alone.
    EXPECT_EQ(storedUser(m_ann).userName(), QStringLiteral("ann"));

    const QStringList criticals = log.criticals();
    EXPECT_TRUE(criticals.contains(QStringLiteral("The user \"carol\" already exists. Ignored."))) << criticals.join('\n').toStdString();
    EXPECT_TRUE(criticals.contains(QStringLiteral("The user \"ann\" already exists. Ignored.")));
    EXPECT_TRUE(criticals.contains(QStringLiteral("The userName required")));
    // Only outer spaces are cut off; one inside the name makes the element invalid.
    EXPECT_TRUE(criticals.contains(
        QStringLiteral("The user \"d ave\" refused: Use ASCII printable characters only (not allowed: space)")));
    EXPECT_TRUE(criticals.contains(QStringLiteral("The user \"erin\" refused: status DeletionInProgress")));
    // No password reaches the log.
    EXPECT_FALSE(log.contains(QStringLiteral(" pw ")));
}

// Both elements mix rooms that can be joined with rooms that cannot. A bad room is logged and left
// out, while the account and its other memberships are still made.
TEST_F(UserImportHandlerTest, MembershipsGoToExistingPublicAndAutomaticRooms)
{
    const LoggedInClient root = loggedInClient(m_root);
    LogCapture log(QtCriticalMsg);
    const auto response = import(root, {
                                           element(QStringLiteral("carol"), QStringLiteral("pw"),
                                                   {m_public, m_private, 999999, m_unnamed}, {m_public}),
                                           element(QStringLiteral("dave"), QStringLiteral("pw"), {}, {m_private, m_automatic}),
                                       });
    ASSERT_NE(response, nullptr);

    const qint64 carol = userNamed(QStringLiteral("carol")).userId();
    const qint64 dave = userNamed(QStringLiteral("dave")).userId();
    // carol moderates m_public because it is in both of her sets. m_automatic is added unasked and
    // without the moderator flag; m_private and 999999 are dropped.
    EXPECT_EQ(membershipsOf(carol), (QMap<qint64, bool>{{m_public, true}, {m_automatic, false}, {m_unnamed, false}}));
    // dave names m_automatic in his moderated set alone, and that is enough to make him its
    // moderator.
    EXPECT_EQ(membershipsOf(dave), (QMap<qint64, bool>{{m_automatic, true}}));
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("No such Room: 999999")), 1);
    // One refusal of m_private for carol and one for dave, whose request for it came through the
    // moderated set.
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Public room expected")), 2);
    EXPECT_TRUE(engine()->userToRoomRelationEngine()->userIdsByRoomId(m_private).isEmpty());
}

// The UDP relay learns of memberships from their committed events; the import, which holds back the engine's in-turn
// signal, still announces each of its memberships once its turn is committed, and none before.
TEST_F(UserImportHandlerTest, EachImportedMembershipIsAnnouncedOnceCommitted)
{
    const LoggedInClient root = loggedInClient(m_root);
    QList<std::pair<qint64, qint64>> announced;
    bool heardBeforeCommit = false;
    const QMetaObject::Connection connection =
        QObject::connect(engine(), &Engine::committedEngineEvent, [&](const EngineEvent &event) {
            if (event.type() != EngineEventType::UserToRoomRelationCreated)
                return;
            // Once true the flag stays true, so a single early event among several is enough to
            // fail the test.
            heardBeforeCommit |= CommitGate::isHolding();
            // The cast relies on the type check above, which lets no other event get here.
            const auto &created = static_cast<const UserToRoomRelationCreatedEngineEvent &>(event);
            announced.append({created.userId(), created.roomId()});
        });
    ASSERT_NE(import(root, {element(QStringLiteral("carol"), QStringLiteral("pw"), {m_public})}), nullptr);
    // The lambda refers to local variables, so it must not be called after they are gone.
    QObject::disconnect(connection);
    const qint64 carol = userNamed(QStringLiteral("carol")).userId();
    // The order of the events is not part of what is tested. After sorting, the pairs share
    // carol's id and stand in the order of their room ids, hence the min and max below.
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(announced, (QList<std::pair<qint64, qint64>>{{carol, std::min(m_public, m_automatic)},
                                                             {carol, std::max(m_public, m_automatic)}}));
    EXPECT_FALSE(heardBeforeCommit);
}

// The clients of the users there before hear of the import once, as a request to synchronise; the names of rooms
// that gained members are made again although the engine's events were held back.
TEST_F(UserImportHandlerTest, ClientsAreAskedToSynchroniseOnceAndRoomNamesFollow)
{
    RoomsDisplayNamesWatcher *names = RoomsDisplayNamesWatcher::instance(engine());
    // Asked for before the import too, so a name that was kept and not made again would show up
    // below as still "ann".
    EXPECT_EQ(names->roomDisplayName(m_unnamed, m_ann), QStringLiteral("ann"));
    const LoggedInClient root = loggedInClient(m_root);
    const LoggedInClient ann = loggedInClient(m_ann);
    // A second client of the same user shows that the event goes to each client, not once per
    // user.
    const LoggedInClient annOnPhone = loggedInClient(m_ann, ClientType::Android);
    const LoggedInClient bob = loggedInClient(m_bob);
    // All that the logins caused has arrived.
    EXPECT_TRUE(eventsOf<DataSyncRequiredEvent>(bob).isEmpty());
    // Taken after the eventsOf call above, so the marker of that call is already counted.
    const qsizetype bobsBefore = received(bob).size();

    ASSERT_NE(import(root, {element(QStringLiteral("carol"), QString(), {m_unnamed})}), nullptr);
    EXPECT_FALSE(engine()->signalsBlocked());
    EXPECT_EQ(names->roomDisplayName(m_unnamed, m_ann), QStringLiteral("ann, carol"));

    // The events are sent with a delay; counting before the sender has run empty could miss them.
    ASSERT_TRUE(waitFor([&] { return !server()->engineEventHandler()->dataSyncRequiredEventSender()->hasPendingUserIds(); }));
    for (const LoggedInClient *client : {&root, &ann, &annOnPhone, &bob})
        EXPECT_EQ(eventsOf<DataSyncRequiredEvent>(*client).size(), 1);
    // The marker that eventsOf sends is bob's only other message.
    EXPECT_EQ(received(bob).size(), bobsBefore + 2);

    // An empty import still asks for it.
    ASSERT_NE(import(root, {}), nullptr);
    ASSERT_TRUE(waitFor([&] { return !server()->engineEventHandler()->dataSyncRequiredEventSender()->hasPendingUserIds(); }));
    // The count covers everything bob has received: one event from the first import and one from
    // the empty one.
    EXPECT_EQ(eventsOf<DataSyncRequiredEvent>(bob).size(), 2);
}

// The import blocks the engine's signals while it works and must restore the state it found,
// whether that was unblocked or blocked.
TEST_F(UserImportHandlerTest, TheEnginesSignalStateIsPutBack)
{
    // One stored form is enough, as each call below imports a single element.
    const QStringList passwords{PasswordStore::unusable()};
    EXPECT_FALSE(ImportUsersRequestHandler::doImport({element(QStringLiteral("carol"), QString(), {m_public})}, passwords,
                                                     engine())
                     .isEmpty());
    EXPECT_FALSE(engine()->signalsBlocked());
    // Now the caller has blocked the signals itself, and an import that simply unblocked them at
    // its end would undo that.
    engine()->blockSignals(true);
    ImportUsersRequestHandler::doImport({element(QStringLiteral("dave"))}, passwords, engine());
    EXPECT_TRUE(engine()->signalsBlocked());
    engine()->blockSignals(false);
    // Blocked signals do not keep the account from being created.
    EXPECT_FALSE(userNamed(QStringLiteral("dave")).isNull());
}

} // namespace
