/*
 * Exercises the user engine against a real store: creating, updating and deleting users, finding
 * them, validating names, and ending access tokens when a password or an administrator's right
 * changes. Calls go through the engine and are checked by their events and log lines, and often by
 * SQL on the tables after finishTurn(). Fixture data is partly written through the DAOs, which
 * keeps it out of the recorded events. Several tests depend on the event loop, because an update
 * to DeletionInProgress deletes the user only after a delay, and users left in that state are
 * looked for in the first turn after start-up.
 */
#include "engine_fixture.h"
#include "engine_text.h"
#include "log_capture.h"
#include "test_timing.h"

#include "attachment_download_task_dao.h"
#include "attachment_engine_events.h"
#include "attachment_upload_task_dao.h"
#include "impl/user_engine_impl.h"
#include "room_engine_events.h"
#include "server_property_engine.h"
#include "tesmar_user_name_input_validator.h"
#include "user_engine.h"
#include "user_engine_events.h"
#include "user_picture_dao.h"
#include "web_api_access_tokens.h"

#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

class UserEngineTest : public EngineFixture
{
protected:
    // Asked from m_engine on each call instead of being kept, so no pointer to an engine from
    // before reopen() is left in use.
    UserEngine *users() const { return m_engine->userEngine(); }

    // Builds an updated copy with the same id, password hash and administrator flag, and a
    // modification time one higher. The e-mail addresses are replaced, so leaving out the last
    // argument clears them. Since the flag is kept, a test that demotes a user has to build the
    // User itself.
    static User changed(const User &user, const QString &userName, const UserStatus &status,
                        const QStringList &emailAddresses = {})
    {
        UserProperties properties = user.properties();
        properties.setEmailAddresses(emailAddresses);
        return User(user.userId(), userName, user.passwordHash(), status, user.isAdmin(), properties,
                    user.createdUtcMillis(), user.lastModifiedUtcMillis() + 1);
    }

    // Takes an id but stores nothing, so that the test can make the createUser call itself.
    // insertUser() is for tests that need the user to exist already.
    User newUser(const QString &userName, bool isAdmin = false)
    {
        return User(users()->nextUserId(), userName, QStringLiteral("!"), UserStatus::Active, isAdmin, UserProperties(),
                    100, 200);
    }

    // Written straight through the DAO, so no event is recorded for it. The deletion test relies
    // on this, as it compares the complete list of events without clearing it first.
    Room insertPrivateRoom()
    {
        RoomDao *dao = m_cache->roomDao();
        const Room room(dao->nextRoomId(), RoomType::Private, QString(), RoomProperties(), 100, 200);
        dao->insertOrReplaceRoom(room);
        return room;
    }

    // An attachment of the message, with an upload and a download task, stored behind the engines.
    qint64 insertAttachmentWithTasks(const TextMessage &message)
    {
        AttachmentDao *dao = m_cache->attachmentDao();
        const qint64 id = dao->nextAttachmentId();
        dao->insertAttachment(Attachment(
            id, message.textMessageId(), message.roomId(), AttachmentState::ReadyForDownloadFromServerToClient,
            QStringLiteral("f%1").arg(id), 10, QByteArray(), AttachmentProperties(), 1, 2));
        // Both tasks have the attachment's id as their key, so one id is enough to check
        // afterwards that the attachment and its two tasks went or stayed together.
        m_cache->attachmentUploadTaskDao()->insertOrReplaceAttachmentUploadTask(
            AttachmentUploadTask(id, QStringLiteral("/up/%1").arg(id), AttachmentUploadTaskState::Active));
        m_cache->attachmentDownloadTaskDao()->insertOrReplaceAttachmentDownloadTask(
            AttachmentDownloadTask(id, QStringLiteral("/down/%1").arg(id), AttachmentDownloadTaskState::Active));
        return id;
    }

    // The ids come out in ascending order, whatever order they were asked for in, so the expected
    // lists below are written in the order of insertion.
    static QList<qint64> ids(const UserSet &set) { return set.userIds().values(); }
};

TEST_F(UserEngineTest, CreatesAndUpdatesUsersAnnouncingEach)
{
    const User ann = newUser(QStringLiteral("ann"));
    EXPECT_FALSE(users()->createUser(ann).isRefused());
    const User renamed = changed(ann, QStringLiteral("anne"), UserStatus::Suspended);
    EXPECT_FALSE(users()->updateUser(renamed).isRefused());

    ASSERT_EQ(events().size(), 2);
    EXPECT_EQ(events().as<UserCreatedEngineEvent>(0)->userId(), ann.userId());
    const auto *updated = events().as<UserUpdatedEngineEvent>(1);
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(updated->user().toString(), renamed.toString());
    // The event carries the user as it was before the update next to the new one, so a listener
    // can tell what changed without having kept a copy.
    EXPECT_EQ(updated->oldUser().toString(), ann.toString());
    EXPECT_EQ(users()->userByUserName(QStringLiteral("anne")).userId(), ann.userId());
    // The old name must stop finding the user at once. A lookup by name that still knew it would
    // also block the name for others.
    EXPECT_TRUE(users()->userByUserName(QStringLiteral("ann")).isNull());
    // The SQL below reads the tables directly, so the turn, and with it the pending commit, has to
    // be finished first.
    finishTurn();
    EXPECT_EQ(query(QStringLiteral("SELECT USER_NAME, ACCOUNT_STATUS FROM USER"), 2), QStringList{"anne|1"});
}

// Each refusal must leave exactly one critical line and no event. For createUser and updateUser
// that line comes from logIfRefused() in the operation, while deleteUserByUserId returns nothing
// to check here and logs by itself.
TEST_F(UserEngineTest, RefusedWritesLogOneCriticalLineAndChangeNothing)
{
    const User ann = insertUser(QStringLiteral("ann"));
    const User bob = insertUser(QStringLiteral("bob"));
    const User stranger(999, QStringLiteral("stranger"), QStringLiteral("!"), UserStatus::Active, false,
                        UserProperties(), 1, 2);
    struct Case {
        const char *name;
        std::function<void()> operation;
        QString logged;
    };
    const Case cases[] = {
        {"create with an existing id",
         [&] {
             // The copy keeps ann's id under an unused name, so the id is the only possible reason
             // for the refusal. The next case does the reverse, with an unused id of 998 and bob's
             // name.
             EXPECT_TRUE(users()->createUser(changed(ann, QStringLiteral("new"), UserStatus::Active)).logIfRefused());
         },
         QStringLiteral("User already exists with userId= %1").arg(ann.userId())},
        {"create with a name another user holds",
         [&] {
             EXPECT_TRUE(
                 users()
                     ->createUser(User(998, QStringLiteral("bob"), QString(), UserStatus::Active, false, {}, 1, 2))
                     .logIfRefused());
         },
         QStringLiteral("createUser refused, the user name belongs to another user: \"bob\"")},
        {"update of a missing user", [&] { EXPECT_TRUE(users()->updateUser(stranger).logIfRefused()); },
         EngineText::userNotFound(999)},
        {"update to a name another user holds",
         [&] {
             // The status is DeletionInProgress on purpose: had the refused update still scheduled
             // its deletion, ann would vanish about a second later. The probe below checks for
             // that.
             EXPECT_TRUE(users()
                             ->updateUser(changed(ann, QStringLiteral("bob"), UserStatus::DeletionInProgress))
                             .logIfRefused());
         },
         QStringLiteral("updateUser refused, the user name belongs to another user: \"bob\"")},
        {"deletion of a missing user", [&] { users()->deleteUserByUserId(999); }, EngineText::userNotFound(999)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A capture for each case, so that one case's line cannot make up for a missing line in
        // another.
        LogCapture log;
        c.operation();
        EXPECT_EQ(log.criticalCount(), 1) << log.messages().join('\n').toStdString();
        EXPECT_TRUE(log.contains(QtCriticalMsg, c.logged)) << log.messages().join('\n').toStdString();
        EXPECT_TRUE(events().isEmpty());
    }
    // A refused update to DeletionInProgress schedules nothing either. What would show it: a deletion that an update
    // made after the refusals schedules comes after any they could have scheduled; it is the only one.
    QCoreApplication::processEvents(); // the start-up turn, whose look for users left in deletion would take the probe
    const User probe = insertUser(QStringLiteral("probe"));
    EXPECT_FALSE(users()->updateUser(changed(probe, probe.userName(), UserStatus::DeletionInProgress)).isRefused());
    // Waits for the result instead of a fixed time. When the probe is gone, any deletion scheduled
    // earlier with the same delay would have run too, and the count of one below would be
    // exceeded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return users()->userByUserId(probe.userId()).isNull(); }, waitCeilingMs(5000)));
    EXPECT_EQ(events().names().count(QStringLiteral("UserDeletedEngineEvent")), 1)
        << events().names().join(' ').toStdString();
    finishTurn();
    // Ann and bob are left with their first names and status 0, so none of the refused writes
    // reached the table. The probe is gone again and does not appear.
    EXPECT_EQ(
        query(QStringLiteral("SELECT USER_ID || ' ' || USER_NAME || ' ' || ACCOUNT_STATUS FROM USER ORDER BY 1")),
        (QStringList{QStringLiteral("%1 ann 0").arg(ann.userId()), QStringLiteral("%1 bob 0").arg(bob.userId())}));
}

TEST_F(UserEngineTest, AnUpdateToDeletionInProgressDeletesTheUserASecondLater)
{
    QCoreApplication::processEvents(); // the start-up turn, with its look for users left in deletion
    const User ann = insertUser(QStringLiteral("ann"));
    const User marked = changed(ann, ann.userName(), UserStatus::DeletionInProgress);
    EXPECT_FALSE(users()->updateUser(marked).isRefused());
    EXPECT_FALSE(users()->updateUser(marked).isRefused()); // a second shot, which finds nobody
    // The updates alone announce nothing but themselves. The deletion is not part of the call, so
    // a caller still finds the user right after it.
    EXPECT_EQ(events().names(), (QStringList{"UserUpdatedEngineEvent", "UserUpdatedEngineEvent"}));
    // The second is counted from the commit.
    finishTurn();
    ASSERT_FALSE(users()->userByUserId(ann.userId()).isNull());

    // Started after both shots, with their delay: once it fires, both have run.
    bool bothShotsRan = false;
    QTimer::singleShot(engine_impl::UserEngineImpl::kDeferredDeletionMillis, Qt::PreciseTimer,
                       [&] { bothShotsRan = true; });
    // Opened after the updates, so it covers just the time in which the delayed deletions run. A
    // second deletion that did not look first would log that the user was not found.
    LogCapture log(QtCriticalMsg);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bothShotsRan; }, waitCeilingMs(5000)));
    // The first two names are the updates. Only the last name is compared, which leaves room for
    // other events that the deletion announces before the user's own.
    EXPECT_EQ(events().names().mid(2).last(), QStringLiteral("UserDeletedEngineEvent"));
    EXPECT_TRUE(users()->userByUserId(ann.userId()).isNull());
    // The second shot looks at the user first and finds nothing to do.
    EXPECT_EQ(log.criticalCount(), 0) << log.criticals().join('\n').toStdString();
}

TEST_F(UserEngineTest, UsersLeftInDeletionByAnEarlierRunAreDeletedAtTheFirstTurn)
{
    const User ann = insertUser(QStringLiteral("ann"));
    const User bob = insertUser(QStringLiteral("bob"));
    // Set through the DAO, so no updateUser call schedules a deletion. After reopen() only the
    // look at start-up can find ann in this state.
    m_cache->userDao()->insertOrReplaceUser(changed(ann, ann.userName(), UserStatus::DeletionInProgress));
    reopen();
    events().clear();
    // Opening the engine does not yet delete anybody. The deletion waits for the event loop, so
    // code that runs in the same turn as the start-up can still meet such a user.
    EXPECT_FALSE(users()->userByUserId(ann.userId()).isNull());

    QCoreApplication::processEvents();

    EXPECT_EQ(events().names().last(), QStringLiteral("UserDeletedEngineEvent"));
    EXPECT_TRUE(users()->userByUserId(ann.userId()).isNull());
    EXPECT_FALSE(users()->userByUserId(bob.userId()).isNull());
}

// The whole cascade: a user who wrote in a public room (with a reply of another user under the user's message,
// and a reply of the user under another's), in a private room with that other user, with a picture.
TEST_F(UserEngineTest, DeletionRemovesEverythingOfTheUserInOrderAndLeavesNothingDangling)
{
    const User admin = insertUser(QStringLiteral("admin"), true);
    const User ann = insertUser(QStringLiteral("ann"));
    const User bob = insertUser(QStringLiteral("bob"));
    const User cid = insertUser(QStringLiteral("cid")); // shares nothing with ann
    const qint64 lobby = insertRoom(QStringLiteral("lobby")).roomId();
    const qint64 chat = insertPrivateRoom().roomId();
    for (qint64 userId : {ann.userId(), bob.userId()}) {
        addMember(userId, lobby);
        addMember(userId, chat);
    }
    // A room without ann, so that cid shares none with her. He must be missing from the users to
    // notify, where bob and the administrator appear.
    addMember(cid.userId(), insertRoom(QStringLiteral("other")).roomId());

    // The messages cover each way a message can go or stay. annTop goes with its author and takes
    // bobReply with it, annReply goes from under bobTop, bobInChat goes with the private room, and
    // bobTop alone remains. Each has an attachment with tasks, so the same pattern can be followed
    // through those tables.
    const TextMessage annTop = insertTextMessage(ann.userId(), lobby);
    const TextMessage bobReply = insertTextMessage(bob.userId(), lobby, annTop.textMessageId());
    const TextMessage bobTop = insertTextMessage(bob.userId(), lobby);
    const TextMessage annReply = insertTextMessage(ann.userId(), lobby, bobTop.textMessageId());
    const TextMessage bobInChat = insertTextMessage(bob.userId(), chat);
    const qint64 annTopFile = insertAttachmentWithTasks(annTop);
    const qint64 bobReplyFile = insertAttachmentWithTasks(bobReply);
    const qint64 bobTopFile = insertAttachmentWithTasks(bobTop);
    const qint64 annReplyFile = insertAttachmentWithTasks(annReply);
    const qint64 bobChatFile = insertAttachmentWithTasks(bobInChat);
    m_cache->userPictureDao()->insertOrReplaceUserPicture(UserPicture(ann.userId(), "png", {}, 1, 2));

    users()->deleteUserByUserId(ann.userId());

    // Sorted by id, which is the order in which the engine reports them. The file from the private
    // room is missing on purpose, because the room's own event reports it.
    const QList<qint64> ownFiles = FlatSet<qint64>{annTopFile, bobReplyFile, annReplyFile}.values();
    const QStringList names = events().names();
    // The order is part of what is checked, and the indexes used below rest on it. Six task events
    // take 0 to 5, the private room's cascade takes 6 to 11 and ends with the room, and the last
    // membership, the picture and the user take 12 to 14. The room's picture event comes although
    // no picture was stored for it.
    const QStringList expected = {
        // the transfer tasks of the attachments of ann's messages and of the reply under them
        "AttachmentUploadTaskDeletedEngineEvent", "AttachmentUploadTaskDeletedEngineEvent",
        "AttachmentUploadTaskDeletedEngineEvent", "AttachmentDownloadTaskDeletedEngineEvent",
        "AttachmentDownloadTaskDeletedEngineEvent", "AttachmentDownloadTaskDeletedEngineEvent",
        // the private room with its own cascade
        "RoomPictureDeletedEngineEvent", "AttachmentUploadTaskDeletedEngineEvent", "AttachmentDownloadTaskDeletedEngineEvent",
        "UserToRoomRelationDeletedEngineEvent", "UserToRoomRelationDeletedEngineEvent", "RoomDeletedEngineEvent",
        // the remaining membership, the picture, the user
        "UserToRoomRelationDeletedEngineEvent", "UserPictureDeletedEngineEvent", "UserDeletedEngineEvent"};
    ASSERT_EQ(names, expected);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events().as<AttachmentUploadTaskDeletedEngineEvent>(i)->deletedAttachmentUploadTask().attachmentId(),
                  ownFiles.at(i));
    }
    const auto *roomDeleted = events().as<RoomDeletedEngineEvent>(11);
    EXPECT_EQ(roomDeleted->roomId(), chat);
    EXPECT_EQ(roomDeleted->deletedAttachmentIds(), QList<qint64>{bobChatFile});
    const auto *userDeleted = events().as<UserDeletedEngineEvent>(14);
    EXPECT_EQ(userDeleted->userId(), ann.userId());
    EXPECT_EQ(userDeleted->deletedAttachmentIds(), ownFiles);
    // Bob is on the list only because he shared rooms with ann, and by the time of this event
    // those memberships are gone. The list therefore has to be gathered before the cascade begins.
    // Ann herself is included, while cid is not.
    EXPECT_EQ(userDeleted->usersToNotify(), (QList<qint64>{admin.userId(), ann.userId(), bob.userId()}));

    finishTurn();
    const auto rows = [this](const char *sql) { return query(QString::fromLatin1(sql)); };
    EXPECT_EQ(rows("SELECT USER_NAME FROM USER ORDER BY 1"), (QStringList{"admin", "bob", "cid"}));
    EXPECT_EQ(rows("SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE"), QStringList{QString::number(bobTop.textMessageId())});
    EXPECT_EQ(rows("SELECT ATTACHMENT_ID FROM ATTACHMENT"), QStringList{QString::number(bobTopFile)});
    EXPECT_EQ(rows("SELECT ATTACHMENT_ID FROM ATTACHMENT_UPLOAD_TASK"), QStringList{QString::number(bobTopFile)});
    EXPECT_EQ(rows("SELECT ATTACHMENT_ID FROM ATTACHMENT_DOWNLOAD_TASK"), QStringList{QString::number(bobTopFile)});
    EXPECT_EQ(query(QStringLiteral("SELECT ROOM_ID FROM ROOM WHERE ROOM_ID = %1").arg(chat)), QStringList{});
    // Looks for memberships that point to a user or room that no longer exists. The count must be
    // 0 for the whole table, not just for ann's rows.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM USER_TO_ROOM_RELATION WHERE USER_ID NOT IN (SELECT USER_ID FROM USER) "
                   "OR ROOM_ID NOT IN (SELECT ROOM_ID FROM ROOM)"),
              QStringList{"0"});
    // A parent id above 0 marks a reply, so top-level messages are left out. The check would catch
    // bobReply if it had outlived annTop.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TEXT_MESSAGE WHERE PARENT_TEXT_MESSAGE_ID > 0 AND PARENT_TEXT_MESSAGE_ID "
                   "NOT IN (SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE)"),
              QStringList{"0"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM USER_PICTURE"), QStringList{"0"});
}

TEST_F(UserEngineTest, UsersToNotifyAreTheAdministratorsAndTheRoomMates)
{
    const User ann = insertUser(QStringLiteral("ann"));
    const User bob = insertUser(QStringLiteral("bob"));
    EXPECT_EQ(users()->userIdsToNotifyByUserId(ann.userId()), QList<qint64>{}); // no rooms, no administrators

    const User root = insertUser(QStringLiteral("root"), true);
    const User boss = insertUser(QStringLiteral("boss"), true);
    // Root is in no room, yet both administrators are found, root included. Administrators are
    // notified about any of these users, whether or not they share a room.
    EXPECT_EQ(users()->userIdsToNotifyByUserId(root.userId()), (QList<qint64>{root.userId(), boss.userId()}));

    const qint64 room = insertRoom().roomId();
    addMember(bob.userId(), room);
    addMember(ann.userId(), room);
    addMember(boss.userId(), room);
    // Boss qualifies twice, as an administrator and as a room mate, but is listed once. Root comes
    // in as an administrator without being a member.
    EXPECT_EQ(users()->userIdsToNotifyByUserId(ann.userId()),
              (QList<qint64>{ann.userId(), bob.userId(), root.userId(), boss.userId()}));
    EXPECT_EQ(users()->userIdsByRoomId(room), (FlatSet<qint64>{ann.userId(), bob.userId(), boss.userId()}));
    EXPECT_EQ(ids(users()->usersByRoomId(room)), (QList<qint64>{ann.userId(), bob.userId(), boss.userId()}));
    // A room id without members gives an empty set, not a failure.
    EXPECT_TRUE(users()->usersByRoomId(room + 100).isEmpty());
}

TEST_F(UserEngineTest, ReadsByIdsAndByEmailAddress)
{
    const User ann = insertUser(QStringLiteral("ann"));
    const User bob = insertUser(QStringLiteral("bob"));
    const User cid = insertUser(QStringLiteral("cid"));
    // Stored through the DAO with two addresses, the first in mixed case. That prepares both rules
    // below: the lookup ignores case, and the second address finds nobody.
    m_cache->userDao()->insertOrReplaceUser(
        changed(bob, bob.userName(), UserStatus::Active, {QStringLiteral("Bob@Example.com"), QStringLiteral("b@x")}));

    // The unknown id 12345 is dropped silently, and the result is in id order although cid was
    // asked for first.
    EXPECT_EQ(ids(users()->usersByUserIds({cid.userId(), 12345, ann.userId()})),
              (QList<qint64>{ann.userId(), cid.userId()}));
    EXPECT_TRUE(users()->usersByUserIds({}).isEmpty());
    EXPECT_EQ(ids(users()->allUsers()), (QList<qint64>{ann.userId(), bob.userId(), cid.userId()}));

    EXPECT_EQ(users()->userByEmailAddress(QStringLiteral("bob@EXAMPLE.com")).userId(), bob.userId());
    // Only the first address counts; an empty or blank one finds nobody, not the users without an address.
    for (const QString &address : {QStringLiteral("b@x"), QString(), QStringLiteral(" "), QStringLiteral("x@y")}) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_TRUE(users()->userByEmailAddress(address).isNull());
    }
}

TEST_F(UserEngineTest, TheValidatorRefusesTakenNamesAfterTheBaseRules)
{
    insertUser(QStringLiteral("Ann"));
    const TesmarUserNameInputValidator validator(m_engine);
    // The plain validator supplies the expected texts for names that break the base rules. The
    // test thus checks that these messages pass through unchanged, without repeating their
    // wording.
    const UserNameInputValidator base;
    const QString tooLong(129, QLatin1Char('a'));
    struct Case {
        QString name;
        bool valid;
        QString errorText;
    };
    const Case cases[] = {
        {QStringLiteral("Ann"), false, QStringLiteral("The \"Ann\" username is already taken")},
        {QStringLiteral("ann"), true, QString()}, // names are compared exactly
        {QStringLiteral("bob"), true, QString()},
        {tooLong, false, base.validate(tooLong).errorText()},
        {QStringLiteral("An\u00e4"), false, base.validate(QStringLiteral("An\u00e4")).errorText()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const InputValidationResult result = validator.validate(c.name);
        EXPECT_EQ(result.isValid(), c.valid);
        EXPECT_EQ(result.errorText(), c.errorText);
        // Only the taken name is refused by the derived validator itself, so only there are the
        // returned input and the colour checked as well.
        if (c.name == QStringLiteral("Ann")) {
            EXPECT_EQ(result.input(), c.name);
            EXPECT_EQ(result.color(), QStringLiteral("#ff0000"));
        }
    }
    EXPECT_EQ(validator.requirementsText(), base.requirementsText());
}

// A directory's password stamp ends the user's sessions and token when it changes, never when it is first stored or
// repeated; a first stamp that tells of a disabled account ends what the account kept from before.
TEST_F(UserEngineTest, ADirectoryPasswordStampEndsTheUsersCredentialsOnlyWhenItChanges)
{
    const User dora = insertUser(QStringLiteral("dora"));
    const User eve = insertUser(QStringLiteral("eve"));
    ServerPropertyEngine *properties = m_engine->serverPropertyEngine();
    // Reads the whole token set, adds one and writes the set back, since the property is stored as
    // a whole. Writing a set with just the new token would drop those of other users.
    const auto giveToken = [&](qint64 userId) {
        WebApiAccessTokens tokens = properties->webApiAccessTokens();
        tokens.insert(WebApiAccessToken(userId, -1, QByteArray(20, 'd')));
        properties->setWebApiAccessTokens(tokens);
    };
    // The steps build on one another, as each is judged against the stamp stored before it. For
    // dora, CSN 1 is stored first and ends nothing, CSN 2 differs and ends her token, and the
    // change from enabled to disabled ends it again under the same CSN. Eve's very first stamp
    // already says disabled, so it ends her token at once, and its repetition does not.
    const struct {
        const User &user;
        const char *stamp;
        bool isDisabled;
        bool ends;
    } steps[] = {{dora, "", false, false},
                 {dora, "entryCSN=1;enabled", false, false},
                 {dora, "entryCSN=1;enabled", false, false},
                 {dora, "", false, false},
                 {dora, "entryCSN=2;enabled", false, true},
                 {dora, "entryCSN=2;disabled", true, true},
                 {dora, "entryCSN=2;disabled", true, false},
                 {eve, "entryCSN=1;disabled", true, true},
                 {eve, "entryCSN=1;disabled", true, false}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.user.userName().toStdString() + ' ' + step.stamp);
        // A new token for each step, since an earlier step may have ended the last one. Events are
        // cleared only after this, because writing the tokens can announce itself.
        giveToken(step.user.userId());
        events().clear();
        EXPECT_FALSE(users()
                         ->setDirectoryPasswordStamp(step.user.userId(), QString::fromLatin1(step.stamp), step.isDisabled)
                         .isRefused());
        const bool hasToken = properties->webApiAccessTokens().userIdToTokenMap().contains(step.user.userId());
        EXPECT_EQ(hasToken, !step.ends);
        if (step.ends) {
            ASSERT_EQ(events().size(), 2); // the tokens, then the user
            const auto *updated = events().as<UserUpdatedEngineEvent>(1);
            ASSERT_NE(updated, nullptr);
            // Both flags matter to listeners: the update tells them that the password was changed
            // outside the engine and that the user's open sessions have to end.
            EXPECT_TRUE(updated->isPasswordChangedElsewhere());
            EXPECT_TRUE(updated->endsUserSessions());
        } else {
            // The streamed text is evaluated only if the expectation fails, and then the list has
            // a first event. In the passing case at(0) is never called on the empty list.
            EXPECT_TRUE(events().isEmpty()) << events().at(0).type().name().toStdString();
        }
    }
    // No user has this id, so the stamp is refused and does not wait for such a user to appear.
    EXPECT_TRUE(users()->setDirectoryPasswordStamp(424242, QStringLiteral("entryCSN=1;enabled"), false).isRefused());
    // The stamp goes with its user.
    users()->deleteUserByUserId(dora.userId());
    // The stamps are checked by SQL, so the deletion of dora has to be committed first. Only eve's
    // row may remain.
    finishTurn();
    EXPECT_EQ(query(QStringLiteral("SELECT USER_ID FROM DIRECTORY_PASSWORD_STAMP")),
              QStringList{QString::number(eve.userId())});
}

// A token an administrator renewed for another user ends in the writes that take his right to renew it; tokens renewed
// since by someone else, and those users renewed for themselves, stay.
TEST_F(UserEngineTest, ATokenRenewedForAnotherUserEndsWithItsMintersRight)
{
    const struct {
        const char *label;
        std::function<void(UserEngine *users, const User &minter)> change;
    } cases[] = {
        {"demoted",
         [](UserEngine *users, const User &b) {
             // Built field by field because changed() would keep the administrator flag. Only the
             // flag and the modification time differ, so the loss of the token comes from the
             // demotion alone.
             EXPECT_FALSE(users
                              ->updateUser(User(b.userId(), b.userName(), b.passwordHash(), b.status(), false,
                                                b.properties(), b.createdUtcMillis(), b.lastModifiedUtcMillis() + 1))
                              .isRefused());
         }},
        {"suspended",
         [](UserEngine *users, const User &b) {
             // Here the flag stays true and the status changes, which shows that a suspended
             // administrator loses the right to renew tokens for others as well.
             EXPECT_FALSE(users
                              ->updateUser(User(b.userId(), b.userName(), b.passwordHash(), UserStatus::Suspended, true,
                                                b.properties(), b.createdUtcMillis(), b.lastModifiedUtcMillis() + 1))
                              .isRefused());
         }},
        {"deleted", [](UserEngine *users, const User &b) { users->deleteUserByUserId(b.userId()); }},
    };
    ServerPropertyEngine *properties = m_engine->serverPropertyEngine();
    // The minter is recorded together with the hash of the token he made, and the token is stored
    // first. Every renewal for a user passes a different byte, so an old and a new token can be
    // told apart by their hashes.
    const auto renew = [&](qint64 userId, qint64 minterId, char hashByte) {
        WebApiAccessTokens tokens = properties->webApiAccessTokens();
        const QByteArray hash(20, hashByte);
        tokens.insert(WebApiAccessToken(userId, -1, hash));
        properties->setWebApiAccessTokens(tokens);
        users()->setWebApiAccessTokenMinter(userId, hash, minterId);
    };
    const auto hasToken = [&](qint64 userId) {
        return properties->webApiAccessTokens().userIdToTokenMap().contains(userId);
    };
    // The number goes into the user names, which must be unique because users from earlier rows
    // stay in the store. Row 1 is the demoted administrator, who is looked up as minter1 after the
    // loop.
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ++row;
        const User minter = insertUser(QStringLiteral("minter%1").arg(row), true);
        const User other = insertUser(QStringLiteral("admin%1").arg(row), true);
        const qint64 target = insertUser(QStringLiteral("target%1").arg(row)).userId();
        const qint64 renewedAgain = insertUser(QStringLiteral("again%1").arg(row)).userId();
        const qint64 byOther = insertUser(QStringLiteral("other%1").arg(row)).userId();
        // Renewed twice by the minter: the later token is his too.
        renew(target, minter.userId(), 't');
        renew(target, minter.userId(), 'T');
        // The minter made the first token, but the user then renewed it himself. Only the latest
        // minter counts, so this token must outlive the minter's right.
        renew(renewedAgain, minter.userId(), 'a');
        renew(renewedAgain, renewedAgain, 'A');
        // Made by another administrator who keeps his right. It would be lost if the change ended
        // all tokens renewed for others and not just those of this minter.
        renew(byOther, other.userId(), 'o');
        renew(minter.userId(), minter.userId(), 'm');
        // A change that keeps the right ends nothing.
        EXPECT_FALSE(
            users()
                ->updateUser(User(minter.userId(), minter.userName(), minter.passwordHash(), minter.status(), true,
                                  minter.properties(), minter.createdUtcMillis(), minter.lastModifiedUtcMillis() + 1))
                .isRefused());
        // Checked before the real change, so that a token lost to the harmless update is not
        // mistaken for one that the change ended.
        EXPECT_TRUE(hasToken(target));

        // The three checks that follow need the same outcome in each row, whether the minter was
        // demoted, suspended or deleted: his token for the target is gone, and the two that he did
        // not renew last are still there.
        c.change(users(), minter);
        EXPECT_FALSE(hasToken(target));
        EXPECT_TRUE(hasToken(renewedAgain));
        EXPECT_TRUE(hasToken(byOther));
        finishTurn();
    }
    // A demoted administrator keeps the token he renewed for himself.
    EXPECT_TRUE(hasToken(users()->userByUserName(QStringLiteral("minter1")).userId()));
}

} // namespace
