// What a turn sets off outside the database when its writes are rolled back: a change made in a turn that is then
// undone (as a failed commit or a storage exception undoes it) must leave no timer, file, session or relay behind.
// Each case makes its change over a real server with the processor attached, after a write of its own that opens the
// turn, rolls the turn back, and shows what must still hold. A case that needs time to pass waits for a later,
// committed change of the same kind, whose effect comes after the undone one's would have.

#include "processor_fixture.h"
#include "request_handler.h"

#include "attachment_engine.h"
#include "attachment_file_storage.h"
#include "clear_chat_history_request.h"
#include "commit_gate.h"
#include "directory_field_mapping.h"
#include "directory_server_options.h"
#include "directory_server_synchronizer.h"
#include "import_users_request.h"
#include "server_property_engine.h"
#include "server_push_notification_options.h"
#include "set_user_intercom_summary_request.h"
#include "tesmar_display_name_input_validator.h"
#include "text_message_engine.h"
#include "user_engine.h"
#include "user_intercom_summary.h"
#include "user_session.h"
#include "user_session_preserver.h"
#include "user_session_snapshot_engine.h"
#include "user_to_room_relation_engine.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

#include <functional>
#include <optional>
#include <ostream>

using namespace client_server_protocol;

namespace {

class RolledBackTurnEffectsTest;

struct RolledBackCase
{
    const char *name;
    // Committed before the turn.
    std::function<void(RolledBackTurnEffectsTest &)> before;
    // Inside the turn that is rolled back.
    std::function<void(RolledBackTurnEffectsTest &)> inTurn;
    // After the rollback: what must hold.
    std::function<void(RolledBackTurnEffectsTest &)> after;
};

void PrintTo(const RolledBackCase &c, std::ostream *os)
{
    *os << c.name;
}

// Ann and Bob are members of the room "one"; "two" holds nobody.
class RolledBackTurnEffectsTest : public ProcessorFixture, public ::testing::WithParamInterface<RolledBackCase>
{
public:
    // For the cases.
    using EngineFixture::engine;
    using ProcessorFixture::answerOf;
    using ServerFixture::createSession;
    using ServerFixture::processEvents;
    using ServerFixture::server;
    using ServerFixture::waitFor;
    using StorageFixture::finishTurn;
    using StorageFixture::insertUser;

    void SetUp() override
    {
        ProcessorFixture::SetUp();
        m_ann = insertUser(QStringLiteral("ann")).userId();
        m_bob = insertUser(QStringLiteral("bob")).userId();
        m_one = insertRoom(QStringLiteral("one")).roomId();
        m_two = insertRoom(QStringLiteral("two")).roomId();
        addMember(m_ann, m_one);
        addMember(m_bob, m_one);
        finishTurn();
        processEvents();
    }

    void setStatus(qint64 userId, UserStatus::Value status)
    {
        const User user = engine()->userEngine()->userByUserId(userId);
        EXPECT_FALSE(engine()
                         ->userEngine()
                         ->updateUser(User(user.userId(), user.userName(), user.passwordHash(), UserStatus(status),
                                           user.isAdmin(), user.properties(), user.createdUtcMillis(),
                                           user.lastModifiedUtcMillis() + 1))
                         .isRefused());
    }
    bool userExists(qint64 userId) const { return !engine()->userEngine()->userByUserId(userId).isNull(); }
    int storedSessionsOf(qint64 userId) const
    {
        return engine()->userSessionSnapshotEngine()->userSessionSnapshotCountByUserId(userId);
    }

    // A top-level message of ann's in the room, two hours old.
    qint64 oldMessage(qint64 roomId)
    {
        return insertTextMessage(m_ann, roomId, 0, QDateTime::currentMSecsSinceEpoch() - 2 * 3600000)
            .textMessageId();
    }
    bool messageExists(qint64 textMessageId) const
    {
        return !engine()->textMessageEngine()->textMessageByTextMessageId(textMessageId).isNull();
    }
    // Runs the logged-in user's request to its answer inside the open turn, as the processor starts it: no event is
    // processed, so the turn stays open.
    void handleInTurn(const Request &request, qint64 userId, const QByteArray &userSessionId)
    {
        RequestHandler *handler = m_processor->createLoggedInRequestHandler(request, userId, userSessionId);
        ASSERT_NE(handler, nullptr);
        QObject::connect(handler, &RequestHandler::responseCreated, [](Response *response) { delete response; });
        handler->startAndDeleteLater();
    }
    // Whether ann may take the display name: no other user is known by it.
    bool displayNameIsFree(const QString &displayName) const
    {
        return TesmarDisplayNameInputValidator(engine(), m_ann).validate(displayName).isValid();
    }

    // Ann's request to clear the room's messages older than an hour, handled as the processor handles it.
    RequestHandler *clearingHandler(qint64 roomId)
    {
        return m_processor->createLoggedInRequestHandler(ClearChatHistoryRequest(1, roomId, 3600000, TimeRange()),
                                                         m_ann, QByteArray("session"));
    }

    // An attachment of a message of ann's in room one, created through the engine as an upload creates it.
    Attachment createAttachment(const QByteArray &content)
    {
        const qint64 textMessageId = insertTextMessage(m_ann, m_one).textMessageId();
        return engine()->attachmentEngine()->createAttachment(textMessageId, QStringLiteral("a.bin"), content.size());
    }
    Attachment attachment(qint64 attachmentId) const
    {
        return engine()->attachmentEngine()->attachmentByAttachmentId(attachmentId);
    }
    AttachmentFileStorage *files() const { return server()->attachmentFileStorage(); }

    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_one = 0;
    qint64 m_two = 0;
    // What a case keeps between its steps.
    qint64 m_subject = 0;
    qint64 m_witness = 0;
    QPointer<UserSession> m_session;
    QPointer<UserSession> m_witnessSession;
    UserIntercomSummary m_summary;
    std::optional<AttachmentFileStorage::VerificationOutcome> m_outcome;
};

TEST_P(RolledBackTurnEffectsTest, LeavesNothingBehindOutsideTheDatabase)
{
    const RolledBackCase &c = GetParam();
    c.before(*this);
    finishTurn();
    processEvents();

    // Another write of the turn, the one whose failure undoes it.
    insertUser(QStringLiteral("bystander"));
    ASSERT_TRUE(CommitGate::isHolding());
    c.inTurn(*this);
    CommitGate::rollBack();
    ASSERT_FALSE(CommitGate::isHolding());
    ASSERT_TRUE(engine()->userEngine()->userByUserName(QStringLiteral("bystander")).isNull());

    c.after(*this);
}

const RolledBackCase kRolledBackCases[] = {
    {"DeletionInProgressDeletesNobody",
     [](RolledBackTurnEffectsTest &t) {
         t.m_subject = t.insertUser(QStringLiteral("kept")).userId();
         t.m_witness = t.insertUser(QStringLiteral("leaving")).userId();
     },
     [](RolledBackTurnEffectsTest &t) { t.setStatus(t.m_subject, UserStatus::DeletionInProgress); },
     [](RolledBackTurnEffectsTest &t) {
         // A committed deletion started after the undone one; once it has run, the undone one would have too.
         t.setStatus(t.m_witness, UserStatus::DeletionInProgress);
         t.finishTurn();
         ASSERT_TRUE(t.waitFor([&] { return !t.userExists(t.m_witness); }));
         ASSERT_TRUE(t.userExists(t.m_subject));
         EXPECT_EQ(t.engine()->userEngine()->userByUserId(t.m_subject).status(), UserStatus::Active);
     }},
    {"ClearingAHistoryClearsNothing",
     [](RolledBackTurnEffectsTest &t) {
         t.m_subject = t.oldMessage(t.m_one);
         t.m_witness = t.oldMessage(t.m_two);
     },
     [](RolledBackTurnEffectsTest &t) {
         RequestHandler *handler = t.clearingHandler(t.m_one);
         ASSERT_NE(handler, nullptr);
         QObject::connect(handler, &RequestHandler::responseCreated, [](Response *response) { delete response; });
         handler->start();
     },
     [](RolledBackTurnEffectsTest &t) {
         // A committed clearing asked for after the undone one runs after it would have.
         const auto answer = t.answerOf<ClearChatHistoryResponse>(t.clearingHandler(t.m_two));
         ASSERT_NE(answer, nullptr);
         EXPECT_EQ(answer->error().errorCode(), 0);
         ASSERT_TRUE(t.waitFor([&] { return !t.messageExists(t.m_witness); }));
         EXPECT_TRUE(t.messageExists(t.m_subject));
     }},
    {"AMembershipLeavesTheIntercomSummariesAlone",
     [](RolledBackTurnEffectsTest &t) {
         // Room two names a room ann is not in: any filter of her session takes it out.
         t.m_summary = UserIntercomSummary(t.m_ann, {t.m_one, t.m_two}, {}, {}, {});
         t.m_session = t.createSession(t.m_ann);
         t.m_session->setUserIntercomSummary(t.m_summary);
     },
     [](RolledBackTurnEffectsTest &t) {
         EXPECT_FALSE(t.engine()
                          ->userToRoomRelationEngine()
                          ->deleteUserToRoomRelationByUserIdAndRoomId(t.m_ann, t.m_one)
                          .isRefused());
     },
     [](RolledBackTurnEffectsTest &t) {
         t.processEvents();
         ASSERT_TRUE(t.m_session);
         EXPECT_EQ(t.m_session->userIntercomSummary(), t.m_summary);
     }},
    {"AGrantAndASummaryInOneTurnLeaveNoRoomOfTheGrant",
     [](RolledBackTurnEffectsTest &t) { t.m_session = t.createSession(t.m_ann); },
     [](RolledBackTurnEffectsTest &t) {
         // Ann joins room two and asks to talk into both rooms in the same turn: the turn's own membership lets
         // the filter keep room two.
         EXPECT_FALSE(
             t.engine()
                 ->userToRoomRelationEngine()
                 ->createUserToRoomRelation(UserToRoomRelation(t.m_ann, t.m_two, UserToRoomRelationProperties()))
                 .isRefused());
         t.handleInTurn(SetUserIntercomSummaryRequest(1, {}, {t.m_one, t.m_two}, {}, {}), t.m_ann,
                        t.m_session->userSessionId());
     },
     [](RolledBackTurnEffectsTest &t) {
         t.processEvents();
         ASSERT_TRUE(t.m_session);
         // Her summary, which the relay follows, holds only the room she is a member of as stored.
         EXPECT_EQ(t.m_session->userIntercomSummary(), UserIntercomSummary(t.m_ann, {}, {t.m_one}, {}, {}));
     }},
    {"AnImportedUsersNameIsTakenInItsTurnAndFreeAfterItsRollback",
     [](RolledBackTurnEffectsTest &t) {
         t.m_subject = t.insertUser(QStringLiteral("root"), true).userId();
         // The names are known before the import, as on a server that has checked one already.
         EXPECT_TRUE(t.displayNameIsFree(QStringLiteral("Carol")));
     },
     [](RolledBackTurnEffectsTest &t) {
         t.handleInTurn(ImportUsersRequest(1,
                                           {UserToImport(QStringLiteral("carol"), QString(), UserStatus::Active, false,
                                                         UserProperties(), {t.m_one}, {})}),
                        t.m_subject, QByteArray("session"));
         ASSERT_FALSE(t.engine()->userEngine()->userByUserName(QStringLiteral("carol")).isNull());
         // The turn's own users count for the checks of its later requests.
         EXPECT_FALSE(t.displayNameIsFree(QStringLiteral("Carol")));
     },
     [](RolledBackTurnEffectsTest &t) {
         t.processEvents();
         EXPECT_TRUE(t.engine()->userEngine()->userByUserName(QStringLiteral("carol")).isNull());
         EXPECT_TRUE(t.displayNameIsFree(QStringLiteral("Carol")));
     }},
    {"DeletingAnAttachmentLeavesItsVerificationRunning",
     [](RolledBackTurnEffectsTest &t) {
         const QByteArray content(64 * 1024, 'v');
         const Attachment created = t.createAttachment(content);
         t.m_subject = created.attachmentId();
         ASSERT_TRUE(t.files()->writeAttachmentFile(t.m_subject, content));
         t.engine()->attachmentEngine()->updateAttachment(Attachment(
             created.attachmentId(), created.textMessageId(), created.roomId(),
             AttachmentState::ChecksumVerificationOnServerSideInProgress, created.fileName(), created.fileSize(),
             QCryptographicHash::hash(content, QCryptographicHash::Sha1), created.properties(),
             created.createdUtcMillis(), created.lastModifiedUtcMillis() + 1));
     },
     [](RolledBackTurnEffectsTest &t) {
         // Hashing on the pool: its end reaches this thread only once the turn is over.
         t.files()->verifyChecksum(t.m_subject, nullptr,
                                   [&t](AttachmentFileStorage::VerificationOutcome outcome) { t.m_outcome = outcome; });
         t.engine()->attachmentEngine()->deleteAttachmentByAttachmentId(t.m_subject);
     },
     [](RolledBackTurnEffectsTest &t) {
         ASSERT_TRUE(t.waitFor([&] { return t.m_outcome.has_value(); }));
         // The attachment is still there and its verification went on to a result.
         EXPECT_NE(*t.m_outcome, AttachmentFileStorage::VerificationOutcome::Abandoned);
         EXPECT_FALSE(t.attachment(t.m_subject).isNull());
         EXPECT_NE(t.attachment(t.m_subject).attachmentState(),
                   AttachmentState::ChecksumVerificationOnServerSideInProgress);
     }},
    {"AnUploadMarkedCompleteIsStillFollowed",
     [](RolledBackTurnEffectsTest &t) {
         const QByteArray part(1000, 'p');
         t.m_subject = t.createAttachment(part + part).attachmentId();
         ASSERT_TRUE(t.files()->writeAttachmentFile(t.m_subject, part));
     },
     [](RolledBackTurnEffectsTest &t) {
         // Complete and handed to verification: no longer an unfinished upload, if that were kept.
         t.engine()->attachmentEngine()->updateAttachmentState(
             t.m_subject, AttachmentState::ChecksumVerificationOnServerSideInProgress);
     },
     [](RolledBackTurnEffectsTest &t) {
         // Still unfinished, so the idle check (every upload idle now) removes its part and marks it failed.
         AttachmentFileStorage::UploadLimits limits = t.files()->uploadLimits();
         limits.idleUploadTimeoutMsec = 0;
         limits.idleUploadCheckIntervalMsec = 10;
         t.files()->setUploadLimits(limits);
         EXPECT_TRUE(t.waitFor([&] {
             return t.attachment(t.m_subject).attachmentState() == AttachmentState::UploadFromClientToServerFailed;
         }));
         EXPECT_FALSE(QFileInfo::exists(t.files()->attachmentFilePath(t.m_subject)));
     }},
    {"NewFirebaseOptionsEndNoAndroidSession",
     [](RolledBackTurnEffectsTest &t) {
         t.m_session = t.createSession(t.m_bob, ClientType::Android, QStringLiteral("token"));
     },
     [](RolledBackTurnEffectsTest &t) {
         t.engine()->serverPropertyEngine()->setServerPushNotificationOptions(ServerPushNotificationOptions(
             true, false, true, false,
             CustomPushOptionsForAndroid(QStringLiteral("project"), QStringLiteral("app"), QStringLiteral("api"),
                                         QStringLiteral("kid"), QStringLiteral("key"), QStringLiteral("mail"),
                                         QStringLiteral("uri")),
             CustomPushOptionsForIOS()));
     },
     [](RolledBackTurnEffectsTest &t) {
         // Ended sessions are deleted on the event loop.
         t.processEvents();
         ASSERT_TRUE(t.m_session);
         // Its snapshot is back with the rollback, and saved again as any live session's is.
         EXPECT_EQ(t.storedSessionsOf(t.m_bob), 1);
         EXPECT_TRUE(UserSessionPreserver::isPreservable(t.m_session));
     }},
    {"ASuspensionEndsNoSessionAndKeepsItsSnapshot",
     [](RolledBackTurnEffectsTest &t) {
         t.m_session = t.createSession(t.m_ann, ClientType::Web);
         t.m_witnessSession = t.createSession(t.m_bob, ClientType::Web);
     },
     [](RolledBackTurnEffectsTest &t) { t.setStatus(t.m_ann, UserStatus::Suspended); },
     [](RolledBackTurnEffectsTest &t) {
         // A committed suspension made after the undone one; once its session has ended, ann's would have too.
         t.setStatus(t.m_bob, UserStatus::Suspended);
         t.finishTurn();
         ASSERT_TRUE(t.waitFor([&] { return t.m_witnessSession.isNull(); }));
         ASSERT_TRUE(t.m_session);
         EXPECT_EQ(t.storedSessionsOf(t.m_ann), 1);
         // Saved again as any live session is, until it ends.
         EXPECT_TRUE(UserSessionPreserver::isPreservable(t.m_session));
     }},
    {"NewDirectoryOptionsStartNoSynchronisation",
     [](RolledBackTurnEffectsTest &t) {
         // The first run, with synchronisation off, has set no interval.
         ASSERT_EQ(t.server()->directoryServerSynchronizer()->intervalMsec(), 0);
     },
     [](RolledBackTurnEffectsTest &t) {
         t.engine()->serverPropertyEngine()->setDirectoryServerOptions(DirectoryServerOptions(
             true, HostPort(QStringLiteral("127.0.0.1"), 9), false, QStringLiteral("cn=service"),
             QStringLiteral("secret"), QStringLiteral("ou=people"), QStringLiteral("uid"), true, 3600000,
             DirectoryFieldMapping::defaultMapping()));
     },
     [](RolledBackTurnEffectsTest &t) {
         // A run with the undone options would have started at once, with their interval.
         t.processEvents();
         EXPECT_EQ(t.server()->directoryServerSynchronizer()->intervalMsec(), 0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, RolledBackTurnEffectsTest, ::testing::ValuesIn(kRolledBackCases),
                         [](const ::testing::TestParamInfo<RolledBackCase> &info) { return info.param.name; });

} // namespace
