#include "network_message_processor.h"
#include "processor_fixture.h"
#include "request_handler.h"

#include "append_attachment_chunk_request.h"
#include "append_attachment_chunk_response.h"
#include "attachment_chunk_request.h"
#include "attachment_chunk_response.h"
#include "attachment_thumbnail_request.h"
#include "attachment_thumbnail_response.h"
#include "clear_storage_cache_request.h"
#include "clear_storage_cache_response.h"
#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "data_layer_exception.h"
#include "force_user_to_change_its_password_request.h"
#include "force_user_to_change_its_password_response.h"
#include "log_capture.h"
#include "network_message_type.h"
#include "peer_log_limiter.h"
#include "ping_times_request.h"
#include "send_email_address_verification_code_request.h"
#include "send_email_address_verification_code_response.h"
#include "send_invite_request.h"
#include "send_test_email_request.h"
#include "send_test_email_response.h"
#include "set_user_name_request.h"
#include "set_user_name_response.h"
#include "set_user_password_request.h"
#include "set_user_password_response.h"
#include "server_error_event.h"
#include "simulate_server_crash_request.h"
#include "smtp_server_options_request.h"
#include "smtp_server_options_response.h"
#include "svc_video_frame_event_confirmation_command.h"
#include "tcp_connection.h"
#include "tcp_ping_request.h"
#include "user_self_registration_request.h"
#include "user_self_registration_response.h"
#include "user_session.h"
#include "user_session_expirer.h"
#include "user_session_infos_request.h"
#include "user_session_infos_response.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>

#include <memory>

using namespace client_server_protocol;

namespace {

class NetworkMessageProcessorTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        m_ann = insertUser(QStringLiteral("ann")).userId();
    }

    // The explanation of the last message the client received, when it is a server error event.
    static QString lastError(const Client &client)
    {
        const auto messages = received(client);
        if (messages.isEmpty())
            return QStringLiteral("nothing received");
        const auto *event = dynamic_cast<const ServerErrorEvent *>(messages.last().get());
        return event ? event->explanation() : QStringLiteral("not an error event");
    }

    qint64 m_ann = 0;
};

TEST_F(NetworkMessageProcessorTest, AMessageWithoutASessionAsksForTheLogin)
{
    const Client client = connectClient();
    const ClearStorageCacheRequest request(5);
    client.client->send(request);
    ASSERT_TRUE(waitForReceived(client, 1));
    EXPECT_EQ(lastError(client), QStringLiteral("You need to login first to perform this action: ") + request.toString());
}

// Both transports take a message through one dispatch, which decides in this order: a type served before login
// gets its handler whoever sends it (as nobody); anything else needs a requester, then its permission, then a
// handler or a relay. A permitted message that neither serves comes back without one.
TEST_F(NetworkMessageProcessorTest, TheDispatchDecidesLoginPermissionAndHandlerInOrder)
{
    const Requester nobody{-1, QByteArray(), QByteArray("connection")};
    const Requester ann{m_ann, QByteArray("session"), QByteArray("connection")};
    struct Case {
        const char *name;
        std::shared_ptr<NetworkMessage> message;
        Requester requester;
        RequestDispatch::Outcome outcome;
        qint64 handlerUserId;
    };
    const QList<Case> cases = {
        {"ping before login", std::make_shared<TcpPingRequest>(1, 99, 30), nobody, RequestDispatch::PreLoginHandler,
         -1},
        {"ping of a logged-in user, still served as before login", std::make_shared<TcpPingRequest>(1, 99, 30), ann,
         RequestDispatch::PreLoginHandler, -1},
        {"an administrator action without login", std::make_shared<ClearStorageCacheRequest>(1), nobody,
         RequestDispatch::LoginRequired, 0},
        {"an administrator action of a member", std::make_shared<ClearStorageCacheRequest>(1), ann,
         RequestDispatch::Refused, 0},
        {"a granted request", std::make_shared<PingTimesRequest>(1, 5), ann, RequestDispatch::Handler, m_ann},
        {"a granted request nobody serves", std::make_shared<SendInviteRequest>(1, 7, m_ann), ann,
         RequestDispatch::NoHandler, 0},
        {"an event, which a client may not send", std::make_shared<ServerErrorEvent>(QStringLiteral("x")), ann,
         RequestDispatch::Refused, 0},
        {"a command passed on by its relay", std::make_shared<SvcVideoFrameEventConfirmationCommand>(3, 4), ann,
         RequestDispatch::Relay, 0},
        {"a command before login", std::make_shared<SvcVideoFrameEventConfirmationCommand>(3, 4), nobody,
         RequestDispatch::LoginRequired, 0},
    };
    LogCapture log(QtWarningMsg);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RequestDispatch dispatched = m_processor->dispatch(*c.message, c.requester);
        EXPECT_EQ(dispatched.outcome, c.outcome);
        const std::unique_ptr<RequestHandler> handler(dispatched.handler);
        const bool hasHandler = c.outcome == RequestDispatch::PreLoginHandler || c.outcome == RequestDispatch::Handler;
        ASSERT_EQ(handler != nullptr, hasHandler);
        EXPECT_EQ(dispatched.relay != nullptr, c.outcome == RequestDispatch::Relay);
        EXPECT_EQ(dispatched.permission.isGranted(), c.outcome != RequestDispatch::Refused);
        if (handler) {
            EXPECT_EQ(handler->userId(), c.handlerUserId);
            EXPECT_EQ(handler->connectionId(), c.requester.connectionId);
            EXPECT_EQ(handler->userSessionId(), c.handlerUserId == -1 ? QByteArray() : c.requester.userSessionId);
        }
    }
    EXPECT_EQ(m_processor->dispatch(ClearStorageCacheRequest(1), ann).permission.explanation(),
              QStringLiteral("Admin rights required"));
}

TEST_F(NetworkMessageProcessorTest, AMessageOfASessionIsCheckedAndTheSessionProlonged)
{
    UserSession *session = createSession(m_ann);
    const Client client = connectToSession(session);
    const ServerErrorEvent unexpected(QStringLiteral("a client has no business sending this"));
    LogCapture log(QtWarningMsg);
    // The clock moves past the session's last activity first, so that a renewal shows as a later time.
    const qint64 before = session->userSessionExpirer()->lastActivityUtcInMillis();
    ASSERT_TRUE(waitFor([&] { return QDateTime::currentMSecsSinceEpoch() > before; }));
    client.client->send(unexpected);
    const auto answer = waitForMessage<ServerErrorEvent>(client);
    ASSERT_NE(answer, nullptr);
    EXPECT_GT(session->userSessionExpirer()->lastActivityUtcInMillis(), before);
    EXPECT_EQ(answer->explanation(), QStringLiteral("Permission denied: PermissionManager: Unexpected NetworkMessage: ")
                                     + unexpected.toString() + QLatin1Char('.'));
    EXPECT_TRUE(log.contains(QStringLiteral("Permission denied, operation 'ServerErrorEvent', user 'ann'")));
}

TEST_F(NetworkMessageProcessorTest, ADeniedRequestIsAnsweredByItsErrorResponseOrElseAnErrorEvent)
{
    const LoggedInClient client = loggedInClient(m_ann);

    // Only administrators may; this type has a response that carries the error.
    const auto response = call<SimulateServerCrashResponse>(client, SimulateServerCrashRequest(9, 0));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->requestId(), 9u);
    EXPECT_EQ(response->error().errorCode(), 1);
    EXPECT_TRUE(response->error().errorText().startsWith(QStringLiteral("Permission denied")));

    // This one has none.
    client.client->send(ClearStorageCacheRequest(10));
    const auto event = waitForMessage<ServerErrorEvent>(client);
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(event->explanation().startsWith(QStringLiteral("Permission denied")));
}

// A handler for the tests of the base: answers what it is told to.
class FixedAnswerHandler : public RequestHandler
{
public:
    explicit FixedAnswerHandler(Response *answer)
        : m_answer(answer)
    {
    }

protected:
    Response *handle() override { return m_answer; }

private:
    Response *m_answer;
};

TEST_F(NetworkMessageProcessorTest, AHandlerAnswersOnceWithinItsStartAndIsDeletedLater)
{
    UserSession *session = createSession(m_ann);
    QPointer<FixedAnswerHandler> handler = new FixedAnswerHandler(new ClearStorageCacheResponse(3, 0, 0));
    handler->initialize(m_ann, server(), QByteArray(), session->userSessionId());
    EXPECT_EQ(handler->connection(), nullptr);
    EXPECT_EQ(handler->userSession(), session);
    QList<Response *> answers;
    QObject::connect(handler, &RequestHandler::responseCreated, server(),
                     [&](Response *response) { answers.append(response); });
    handler->startAndDeleteLater();
    ASSERT_EQ(answers.size(), 1);
    delete answers.first();
    EXPECT_FALSE(handler.isNull());
    processEvents();
    EXPECT_TRUE(handler.isNull());

    LogCapture log(QtCriticalMsg);
    QPointer<FixedAnswerHandler> silent = new FixedAnswerHandler(nullptr);
    silent->initialize(-1, server(), QByteArray(), QByteArray());
    EXPECT_EQ(silent->userSession(), nullptr);
    silent->startAndDeleteLater();
    EXPECT_TRUE(log.contains(QStringLiteral("response == nullptr")));
    processEvents();
    EXPECT_TRUE(silent.isNull());
}

// A client repeats a refused request at will: its denial lines are limited per user and type, so that one user's
// flood neither fills the log nor hides another user's first refusal.
// A request of any type: a failure's answer is chosen by the request's type and id alone.
class AnyRequest : public Request
{
public:
    AnyRequest(NetworkMessageType type, quint32 requestId)
        : Request(type, requestId)
    {
    }
    ArgList toArgs() const override { return {}; }
};

// A handler whose work fails in the database.
class FailingHandler : public RequestHandler
{
protected:
    Response *handle() override
    {
        throw DataLayerException(QStringLiteral("FailingHandler"), QStringLiteral("the disk is gone"));
    }
};

// The answer a handler gives when its work fails: the response, or the text of the error sent in its place.
struct FailureAnswer {
    std::shared_ptr<Response> response;
    QString failedWithout;
};

FailureAnswer failureAnswerOf(RequestHandler *handler, const Request &request)
{
    handler->setRequest(request);
    FailureAnswer answer;
    QObject::connect(handler, &RequestHandler::responseCreated, handler,
                     [&answer](Response *response) { answer.response.reset(response); });
    QObject::connect(handler, &RequestHandler::failedWithoutResponse, handler,
                     [&answer](const QString &text) { answer.failedWithout = text; });
    handler->start();
    return answer;
}

// Over the whole registry: a request whose work fails is answered by its own response ("XRequest" by "XResponse")
// carrying the storage failure, so that a client waiting for that response by its id hears of it. Only where that
// response cannot carry an error does the failure go the general way; those are listed here, and a request type
// added later whose response cannot tell a failure fails this table until it is looked at.
TEST_F(NetworkMessageProcessorTest, ARequestWhoseWorkFailsIsAnsweredByItsOwnResponseWhereThatCanCarryAnError)
{
    // Their responses have no error slot on the wire (most are reads, which the client asks again). The uploaded
    // chunk, the two mails and the self-registration tell their outcome in a field of their own: their handlers
    // answer a failure there (see below).
    const QSet<NetworkMessageType::Value> answeredByTheEvent = {
        NetworkMessageType::PresenceStatusesRequest, NetworkMessageType::UserPicturesChecksumRequest,
        NetworkMessageType::UserPictureRequest, NetworkMessageType::AppendAttachmentChunkRequest,
        NetworkMessageType::TextMessageSummaryChecksumsRequest,
        NetworkMessageType::TextMessagePagesRequest, NetworkMessageType::TextMessageIdToLastModifiedRequest,
        NetworkMessageType::AttachmentSummaryChecksumsRequest, NetworkMessageType::AttachmentPagesRequest,
        NetworkMessageType::AttachmentIdToLastModifiedRequest, NetworkMessageType::AttachmentFileInfoRequest,
        NetworkMessageType::UsersToRoomsChartRequest, NetworkMessageType::RoomsByRoomIdsRequest,
        NetworkMessageType::UsersByUserIdsRequest,
        NetworkMessageType::AttachmentsRequest,
        NetworkMessageType::TextMessagesRequest, NetworkMessageType::ServerHealthRequest,
        NetworkMessageType::UserIntercomSummariesRequest, NetworkMessageType::PingScoresRequest,
        NetworkMessageType::PingTimesRequest, NetworkMessageType::TransmitSvcVideoFrameRequest,
        NetworkMessageType::LatestTextMessagesInRoomRequest, NetworkMessageType::SearchUserRequest,
        NetworkMessageType::UserThumbnailsRequest, NetworkMessageType::IsUserNameAvailableRequest,
        NetworkMessageType::BasicGlobalPermissionsRequest, NetworkMessageType::RenewWebApiAccessTokenRequest,
        NetworkMessageType::ServerCrashReportsRequest,
        NetworkMessageType::BasicPublicRoomPermissionsRequest,
        NetworkMessageType::BasicPrivateRoomPermissionsRequest,
        NetworkMessageType::SendTestEmailRequest,
        NetworkMessageType::UserSelfRegistrationRequirementsRequest, NetworkMessageType::UserSelfRegistrationRequest,
        NetworkMessageType::SendEmailAddressVerificationCodeRequest,
        NetworkMessageType::CheckEmailAddressVerificationCodeRequest, NetworkMessageType::TextMessagesInRoomRequest,
        NetworkMessageType::TransmitVideoFrameRequest, NetworkMessageType::ClearStorageCacheRequest,
        NetworkMessageType::TextMessageBundleRequest, NetworkMessageType::TelemetrySnapshotsRequest,
        NetworkMessageType::FirebaseOptionsRequest, NetworkMessageType::RoomPicturesChecksumRequest,
        NetworkMessageType::RoomPictureRequest,
        NetworkMessageType::StartCallRequest,
    };
    QHash<QString, NetworkMessageType> byName;
    for (const NetworkMessageType type : NetworkMessageType::allTypes())
        byName.insert(type.name(), type);
    const ResponseError failure = ResponseError::storageFailure();
    QStringList unexpected;
    int answeredByResponse = 0;
    for (const NetworkMessageType type : NetworkMessageType::allTypes()) {
        const QString name = type.name();
        if (!name.endsWith(QLatin1String("Request")))
            continue;
        SCOPED_TRACE(name.toStdString());
        const NetworkMessageType responseType =
            byName.value(name.chopped(7) + QStringLiteral("Response"), NetworkMessageType::Unknown);
        const FailureAnswer answer = failureAnswerOf(new FailingHandler, AnyRequest(type, 77));
        if (answer.response) {
            ++answeredByResponse;
            EXPECT_EQ(answer.response->type(), responseType);
            EXPECT_EQ(answer.response->requestId(), 77u);
            EXPECT_EQ(answer.response->error().errorText(), failure.errorText());
            EXPECT_TRUE(answer.failedWithout.isEmpty());
            EXPECT_FALSE(answeredByTheEvent.contains(type.value()));
        } else {
            EXPECT_EQ(answer.failedWithout, failure.errorText());
            if (responseType != NetworkMessageType::Unknown && !answeredByTheEvent.contains(type.value()))
                unexpected.append(name);
        }
    }
    EXPECT_TRUE(unexpected.isEmpty()) << "answered by the event though a response exists: "
                                      << unexpected.join(QStringLiteral(", ")).toStdString();
    // The denial table's 59 and the requests whose failures its table left to the event.
    EXPECT_GT(answeredByResponse, 59);
    processEvents();
}

// A handler whose step after a delay (a throttle's pause) fails in the database.
class DelayedFailingHandler : public RequestHandler
{
public:
    void startAndDeleteLater() override
    {
        continueAfter(5, [] {
            throw DataLayerException(QStringLiteral("DelayedFailingHandler"), QStringLiteral("the disk is gone"));
        });
    }
};

// A step that goes on after a delay is the request's as much as its start: a failure of the database in it (or in
// the question whether the requester still stands) is answered as the request's failure, and the handler ends,
// rather than reaching the event dispatch as a timer's with nobody to answer while the handler holds what it took.
TEST_F(NetworkMessageProcessorTest, AStepAfterADelayThatFailsInTheDatabaseIsAnsweredAsTheRequestsFailure)
{
    auto *handler = new DelayedFailingHandler;
    handler->setRequest(AnyRequest(NetworkMessageType::CreateUserRequest, 78));
    FailureAnswer answer;
    QObject::connect(handler, &RequestHandler::responseCreated, handler,
                     [&answer](Response *response) { answer.response.reset(response); });
    const QPointer<RequestHandler> running = handler;
    try {
        handler->start();
        EXPECT_TRUE(waitFor([&] { return running.isNull(); }));
    } catch (const DataLayerException &) {
        ADD_FAILURE() << "the failure left the handler's step unanswered";
    }
    ASSERT_TRUE(answer.response);
    EXPECT_EQ(answer.response->requestId(), 78u);
    EXPECT_EQ(answer.response->error().errorText(), ResponseError::storageFailure().errorText());
}

// The chunk's response carries no error; it tells the failure by the chunk's outcome, which never reads as stored.
TEST_F(NetworkMessageProcessorTest, AChunkWhoseWorkFailsIsAnsweredByItsResponseWithAnUnknownError)
{
    const AppendAttachmentChunkRequest chunk(9, 1234, 0, QByteArray("data"));
    RequestHandler *handler = m_processor->createLoggedInRequestHandler(chunk, m_ann, QByteArray("session"));
    ASSERT_NE(handler, nullptr);
    handler->setRequest(chunk);
    FailureAnswer answer;
    QObject::connect(handler, &RequestHandler::responseCreated, handler,
                     [&answer](Response *response) { answer.response.reset(response); });
    QObject::connect(handler, &RequestHandler::failedWithoutResponse, handler,
                     [&answer](const QString &text) { answer.failedWithout = text; });
    handler->answerStorageFailure(DataLayerException(QStringLiteral("test"), QStringLiteral("the disk is gone")));
    const auto *response = dynamic_cast<const AppendAttachmentChunkResponse *>(answer.response.get());
    ASSERT_NE(response, nullptr) << answer.failedWithout.toStdString();
    EXPECT_EQ(response->requestId(), 9u);
    EXPECT_EQ(response->attachmentId(), 1234);
    EXPECT_EQ(response->chunkError(), AppendAttachmentChunkError::UnknownError);
    processEvents();
}

// The answers that repeat what the request named (a user, an attachment and its offset) repeat it in their failure
// too, with their data empty: the same bytes as a refusal of that request. Those that tell their outcome in a field
// of their own say the failure there.
TEST_F(NetworkMessageProcessorTest, AFailureRepeatsWhatTheRequestNamed)
{
    const ResponseError failure = ResponseError::storageFailure();
    const struct {
        const char *name;
        std::shared_ptr<Request> request;
        std::shared_ptr<Response> expected;
    } cases[] = {
        {"user name", std::make_shared<SetUserNameRequest>(11, m_ann, QStringLiteral("newname")),
         std::make_shared<SetUserNameResponse>(11, failure, m_ann)},
        {"user password",
         std::make_shared<SetUserPasswordRequest>(12, m_ann, QStringLiteral("old"), QStringLiteral("new")),
         std::make_shared<SetUserPasswordResponse>(12, failure, m_ann)},
        {"forced password", std::make_shared<ForceUserToChangeItsPasswordRequest>(13, m_ann),
         std::make_shared<ForceUserToChangeItsPasswordResponse>(13, failure, m_ann, QString())},
        {"sessions", std::make_shared<UserSessionInfosRequest>(14, m_ann),
         std::make_shared<UserSessionInfosResponse>(14, failure, m_ann, UserSessionInfoList())},
        {"chunk", std::make_shared<AttachmentChunkRequest>(15, 4321, 2048000, 1024000),
         std::make_shared<AttachmentChunkResponse>(15, failure, 4321, 2048000, QByteArray())},
        {"thumbnail", std::make_shared<AttachmentThumbnailRequest>(16, 4321),
         std::make_shared<AttachmentThumbnailResponse>(16, failure, 4321, QByteArray())},
        {"options", std::make_shared<SmtpServerOptionsRequest>(17),
         std::make_shared<SmtpServerOptionsResponse>(17, failure, SmtpServerOptions())},
        {"test mail", std::make_shared<SendTestEmailRequest>(18, QStringLiteral("ann@example.com")),
         std::make_shared<SendTestEmailResponse>(18, failure.errorText())},
        {"verification mail",
         std::make_shared<SendEmailAddressVerificationCodeRequest>(19, QStringLiteral("newname"),
                                                                   QStringLiteral("new@example.com")),
         std::make_shared<SendEmailAddressVerificationCodeResponse>(
             19, SendEmailAddressVerificationCodeError::UnspecifiedError, failure.errorText())},
        {"self-registration",
         std::make_shared<UserSelfRegistrationRequest>(20, QStringLiteral("newname"), QStringLiteral("password"),
                                                       QStringLiteral("new@example.com"), QStringLiteral("123456")),
         std::make_shared<UserSelfRegistrationResponse>(20, UserSelfRegistrationError::CannotCreateUserInDatabase)},
        {"attachment", std::make_shared<CreateAttachmentRequest>(21, 1, -1, QStringLiteral("a.txt"), 10),
         std::make_shared<CreateAttachmentResponse>(21, Attachment())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Self-registration and its mail are asked before a login.
        RequestHandler *handler = m_processor->createLoggedInRequestHandler(*c.request, m_ann, QByteArray("session"));
        if (!handler)
            handler = m_processor->createPreLoginRequestHandler(*c.request);
        ASSERT_NE(handler, nullptr);
        handler->setRequest(*c.request);
        FailureAnswer answer;
        QObject::connect(handler, &RequestHandler::responseCreated, handler,
                         [&answer](Response *response) { answer.response.reset(response); });
        handler->answerStorageFailure(DataLayerException(QStringLiteral("test"), QStringLiteral("the disk is gone")));
        ASSERT_TRUE(answer.response);
        EXPECT_EQ(answer.response->type(), c.expected->type());
        EXPECT_EQ(answer.response->toByteArray(false), c.expected->toByteArray(false))
            << answer.response->toString().toStdString();
    }
    processEvents();
}

TEST_F(NetworkMessageProcessorTest, ARepeatedDenialIsLoggedAFewTimesPerUserAndType)
{
    PeerLogLimiter::instance().reset();
    const qint64 bea = insertUser(QStringLiteral("bea")).userId();
    const LogCapture log(QtWarningMsg);
    const auto refuse = [this](qint64 userId, const NetworkMessage &message) {
        m_processor->process(message, Requester{userId, QByteArray(), QByteArray()}, [](const RequestDispatch &) {});
    };
    for (int i = 0; i < 100; ++i)
        refuse(m_ann, ClearStorageCacheRequest(i));
    refuse(m_ann, SimulateServerCrashRequest(1, 0));
    refuse(bea, ClearStorageCacheRequest(1));
    const QStringList lines = log.messages(QtWarningMsg);
    EXPECT_EQ(lines.filter(QStringLiteral("operation 'ClearStorageCacheRequest', user 'ann'")).size(),
              PeerLogLimiter::DefaultMaxLinesPerWindow);
    EXPECT_EQ(lines.filter(QStringLiteral("operation 'SimulateServerCrashRequest', user 'ann'")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("operation 'ClearStorageCacheRequest', user 'bea'")).size(), 1);
    PeerLogLimiter::instance().reset();
}

} // namespace
