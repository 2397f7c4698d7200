/*
 * Drives the handshake, init-connection, login, logout, token renewal and crypt key messages
 * through their conversion to and from ArgList, GoogleTest case by case. The tests look at one
 * contract from several sides: a message survives the round trip, a list with missing or wrongly
 * typed elements yields a null message, and lists that stop early get defaults where the message
 * permits it. Further tests pin the exact bytes, the debug texts and the error responses built
 * from requests. The last test swaps the process-wide Qt message handler for a while, sharing a
 * mutex-guarded string with that handler.
 */
#include "handshake_request.h"
#include "handshake_response.h"
#include "init_connection_request.h"
#include "init_connection_response.h"
#include "login_request.h"
#include "login_response.h"
#include "logout_request.h"
#include "message_test_support.h"
#include "renew_web_api_access_token_request.h"
#include "renew_web_api_access_token_response.h"
#include "udp_crypt_key_changed_event.h"
#include "user_session_id_hash.h"

#include <QMutex>

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

const QByteArray kSessionId = QByteArray(32, '\x5a');
// The last entry is built from a bare number to show that a type given only by its value passes
// through the list too. 0x7F00 is 32512, which still fits the qint16 elements used on the wire.
const QList<NetworkMessageType> kTypes{NetworkMessageType::HandshakeRequest, NetworkMessageType::LoginRequest,
                                       NetworkMessageType(static_cast<NetworkMessageType::Value>(0x7F00))};

TEST(HandshakeLoginLogoutMessagesTest, RoundTrip)
{
    // The id is the largest quint32, so a conversion through a signed type that lost the top bit
    // would show here.
    expectRoundTrip(HandshakeRequest(4294967295u, 21, HostPort(QStringLiteral("chat.example"), 7000), kTypes));
    // A negative protocol version, an empty host with port 0 and an empty type list are all legal
    // values, not signs of a malformed message.
    expectRoundTrip(HandshakeRequest(1, -5, HostPort(QString(), 0), {}));
    expectRoundTrip(HandshakeResponse(2, ResponseError(), 21, 21, HostPort(), QByteArray(16, '\x01'), kTypes));
    expectRoundTrip(HandshakeResponse(2, ResponseError(QStringLiteral("No.")), 21, 22,
                                      HostPort(QStringLiteral("srv"), 7000), QByteArray(), {}));
    expectRoundTrip(HandshakeResponse(3, ResponseError(QStringLiteral("refused"))));
    expectRoundTrip(InitConnectionRequest(7, kSessionId));
    expectRoundTrip(InitConnectionRequest(7, QByteArray()));
    // Runs through the named statuses, because each has its own number on the wire and the numbers
    // are not contiguous: UserSessionNotFoundError is 1 and UnknownError is 3.
    for (auto status : {InitConnectionResponse::Status::Success, InitConnectionResponse::Status::UserSessionNotFoundError,
                        InitConnectionResponse::Status::UnknownError})
        expectRoundTrip(InitConnectionResponse(8, status));
    expectRoundTrip(LoginRequest(9, QStringLiteral("ann"), QStringLiteral("s3cret \u00e9"), ClientType::Android,
                                 QStringLiteral("device-token"), false));
    expectRoundTrip(LoginRequest(0, QString(), QString(), ClientType::Unknown, QString(), true));
    expectRoundTrip(LoginResponse(10, LoginResponseStatus::Success, kSessionId, 42, true));
    // A failed login carries no session id and the user id -1; both must survive as they are.
    expectRoundTrip(LoginResponse(10, LoginResponseStatus::DirectoryServerUnsupportedUserNameError, QByteArray(), -1,
                                  false));
    expectRoundTrip(LogoutRequest(4294967295u));
    expectRoundTrip(LogoutResponse(11, ResponseError(QStringLiteral("Permission denied."))));
    expectRoundTrip(RenewWebApiAccessTokenRequest(12, 5, std::numeric_limits<qint64>::max()));
    expectRoundTrip(RenewWebApiAccessTokenResponse(13, QByteArray(16, '\x7f')));
    expectRoundTrip(RenewWebApiAccessTokenResponse(13, QByteArray()));
    expectRoundTrip(UdpCryptKeyChangedEvent(QByteArray(32, '\x33')));
}

TEST(HandshakeLoginLogoutMessagesTest, MalformedListsAreRefused)
{
    // The expected text pins the element type as well as the index, so these cases also fix the
    // order in which fields are read: the request id comes first, at index 0.
    expectRefused<HandshakeRequest>(ArgList(), QStringLiteral("Cannot read qint32 by index 0"));
    // A host without its port.
    expectRefused<HandshakeRequest>(makeArgs(I32{1}, I32{21}, "host"), QStringLiteral("Cannot read quint16 by index 3"));
    // The list of types must hold qint16 elements. A QList<qint64> is refused even though its
    // value 1 would fit.
    expectRefused<HandshakeRequest>(makeArgs(I32{1}, I32{21}, "host", U16{1}, QList<qint64>{1}),
                                    QStringLiteral("Cannot read QList<qint16> by index 4"));
    // As in the request, a redirect host at index 4 obliges the sender to add a port at index 5.
    expectRefused<HandshakeResponse>(makeArgs(I32{1}, QByteArray(), I16{21}, I16{21}, "h"));
    expectRefused<InitConnectionRequest>(makeArgs(I32{1}, "session"));
    // The status must be an Int8; an Int32 is not narrowed, whatever its value.
    expectRefused<InitConnectionResponse>(makeArgs(I32{1}, I32{0}));
    // Status 2 is no status: refused, never read as some other outcome.
    expectRefused<InitConnectionResponse>(makeArgs(I32{1}, I8{2}));
    expectRefused<LoginRequest>(makeArgs(I32{1}, "ann"));
    // With five elements the client type and token are required and must be well typed.
    expectRefused<LoginRequest>(makeArgs(I32{1}, "ann", "pw", I32{1}, "token"));
    // Here the element types are right and the value is at fault: 42 belongs to no client type, so
    // the whole request is refused instead of falling back to ClientType::Unknown.
    expectRefused<LoginRequest>(makeArgs(I32{1}, "ann", "pw", I8{42}, "token"));
    // The sixth element is optional, but once present it must be a Bool; an Int8 of 1 does not
    // count as true.
    expectRefused<LoginRequest>(makeArgs(I32{1}, "ann", "pw", I8{1}, "token", I8{1}));
    // Three elements are enough for a LoginResponse, so it is the status 7 that causes the
    // refusal.
    expectRefused<LoginResponse>(makeArgs(I32{1}, I8{7}, QByteArray()));
    // Unlike the lone fourth element of a LoginRequest, a fourth element here is not skipped: an
    // Int32 in the place of the user id refuses the list.
    expectRefused<LoginResponse>(makeArgs(I32{1}, I8{0}, QByteArray(), I32{5}));
    expectRefused<LogoutRequest>(makeArgs(I64{1}));
    expectRefused<LogoutResponse>(makeArgs(I32{1}));
    expectRefused<RenewWebApiAccessTokenRequest>(makeArgs(I32{1}, I64{2}));
    expectRefused<RenewWebApiAccessTokenResponse>(makeArgs(I32{1}, "token"));
    expectRefused<UdpCryptKeyChangedEvent>(makeArgs("key"));
}

// Keeps lists with fewer trailing elements decodable. New fields can therefore only be appended,
// and each needs a default for peers that do not send it.
TEST(HandshakeLoginLogoutMessagesTest, OlderPeersLeaveOutTrailingElements)
{
    const HandshakeRequest bare = expectDecoded<HandshakeRequest>(makeArgs(I32{1}, I32{21}));
    // A left-out address decodes to an address object with an empty host, not to a null one, so
    // callers have to test the host and not only isNull().
    EXPECT_FALSE(bare.zureduDovadoHostPort().isNull());
    EXPECT_TRUE(bare.zureduDovadoHostPort().host().isEmpty());
    EXPECT_TRUE(bare.networkMessageTypesSupportedByClient().isEmpty());

    // Duplicates are dropped and the order sent is not kept: 5, 1, 5, 0x7F00 comes out as 1, 5,
    // 0x7F00.
    const HandshakeRequest listed = expectDecoded<HandshakeRequest>(
        makeArgs(I32{1}, I32{21}, "srv", U16{7000}, QList<qint16>{5, 1, 5, 0x7F00}));
    QList<int> numbers;
    for (NetworkMessageType type : listed.networkMessageTypesSupportedByClient())
        numbers.append(type.toInt());
    EXPECT_EQ(numbers, (QList<int>{1, 5, 0x7F00}));

    // A redirect counts only with a non-blank host and a non-zero port. In the other three rows
    // the response itself still decodes, and just the redirect address becomes null.
    for (const auto &[host, port, valid] : {std::tuple{"", 7000, false}, std::tuple{"  ", 7000, false},
                                            std::tuple{"srv", 0, false}, std::tuple{"srv", 7000, true}}) {
        const HandshakeResponse response = expectDecoded<HandshakeResponse>(
            makeArgs(I32{1}, QByteArray(), I16{21}, I16{21}, host, U16{quint16(port)}));
        EXPECT_EQ(!response.redirectHostPort().isNull(), valid) << host << port;
        EXPECT_TRUE(response.serverId().isEmpty());
    }

    struct LoginCase
    {
        ArgList args;
        ClientType clientType;
        QString token;
        bool signedFlag;
    };
    // The client type and token are taken together from five elements on. With three or four, the
    // type is Unknown, the token empty and the certificate flag true; the flag is read only from a
    // sixth element.
    const LoginCase loginCases[] = {
        {makeArgs(I32{1}, "ann", "pw"), ClientType::Unknown, QString(), true},
        {makeArgs(I32{1}, "ann", "pw", I8{1}), ClientType::Unknown, QString(), true}, // a lone fourth is ignored
        {makeArgs(I32{1}, "ann", "pw", I8{4}, "tok"), ClientType::Android, QStringLiteral("tok"), true},
        {makeArgs(I32{1}, "ann", "pw", I8{5}, "tok", false), ClientType::iOS, QStringLiteral("tok"), false},
    };
    for (const LoginCase &c : loginCases) {
        const LoginRequest login = expectDecoded<LoginRequest>(c.args);
        EXPECT_EQ(login.clientType(), c.clientType);
        EXPECT_EQ(login.clientDeviceToken(), c.token);
        EXPECT_EQ(login.isClientSignedByProductionCertificate(), c.signedFlag);
        EXPECT_EQ(login.password(), QStringLiteral("pw"));
    }

    // The missing user id becomes -1, which differs from the 0 that a null LoginResponse holds.
    const LoginResponse old = expectDecoded<LoginResponse>(makeArgs(I32{1}, I8{0}, kSessionId));
    EXPECT_EQ(old.userId(), -1);
    EXPECT_FALSE(old.isCloudModeEnabled());
}

// Fixed bytes catch what a round trip cannot: a change made to writing and reading alike would
// still round-trip, yet break peers already in use. QByteArray::fromHex skips the spaces, which
// only separate the elements.
TEST(HandshakeLoginLogoutMessagesTest, WireBytes)
{
    // Request id 4294967295 travels as the Int32 -1.
    EXPECT_EQ(LogoutRequest(4294967295u).toArgs().toByteArray(), QByteArray::fromHex("06ffffffff"));
    // A null address still writes its empty host and port 0.
    EXPECT_EQ(HandshakeResponse(1, ResponseError()).toArgs().toByteArray(),
              QByteArray::fromHex("0601000000 1800000000 040000 040000 1a00000000 050000 1800000000 0e00000000"));
    // Each element is a tag byte and its value, with integers in little-endian order. 06 07000000
    // is the request id 7, 1a 01000000 61 is the one-character string "a", and 02 01 is the client
    // type. The null token is still written, as a string of length 0.
    EXPECT_EQ(LoginRequest(7, QStringLiteral("a"), QStringLiteral("b"), ClientType::Windows, QString(), true)
                  .toArgs()
                  .toByteArray(),
              QByteArray::fromHex("0607000000 1a0100000061 1a0100000062 0201 1a00000000 0101"));
    EXPECT_EQ(InitConnectionResponse(3, InitConnectionResponse::Status::UserSessionNotFoundError).toArgs().toByteArray(),
              QByteArray::fromHex("0603000000 0201"));
}

// These texts may end up in logs, so the password is left out altogether, tokens and keys appear
// only by their length, and session ids by their hash. A new field of that kind must follow the
// same pattern.
TEST(HandshakeLoginLogoutMessagesTest, DebugTextsHoldNoSecret)
{
    // Computed with the same function the messages use, so the cases check that the hash is
    // printed in place of the id, not how it is calculated.
    const QString hash = QString::fromLatin1(calculateUserSessionIdHash(kSessionId).toHex());
    struct TextCase
    {
        QString text;
        QString expected;
    };
    const TextCase cases[] = {
        {LoginRequest(17, QStringLiteral("ann"), QStringLiteral("pw"), ClientType::Windows, QStringLiteral("tok"), true)
             .toString(),
         QStringLiteral("LoginRequest[requestId()=17, m_userName=ann, m_clientType.name()=Windows, "
                        "m_clientDeviceToken.length()=3, m_isClientSignedByProductionCertificate=true]")},
        {LoginRequest().toString(), QStringLiteral("LoginRequest[Null]")},
        {LoginResponse(17, LoginResponseStatus::Success, kSessionId, 5, false).toString(),
         QStringLiteral("LoginResponse[m_requestId=17, m_error=ResponseError[m_errorCode=0, m_errorText=], "
                        "m_status.name()=Success, m_userSessionId.hash()=")
             + hash + QStringLiteral(", m_userId=5, m_isCloudModeEnabled=false]")},
        {LoginResponse().toString(),
         QStringLiteral("LoginResponse[Null, m_status.name()=UnknownError, m_userSessionId.hash()=, m_userId=0, "
                        "m_isCloudModeEnabled=false]")},
        {InitConnectionRequest(3, kSessionId).toString(),
         QStringLiteral("InitConnectionRequest[requestId()=3, m_userSessionId.hash()=") + hash + QStringLiteral("]")},
        {InitConnectionResponse(3, InitConnectionResponse::Status::UnknownError).toString(),
         QStringLiteral("InitConnectionResponse[m_requestId=3, m_error=ResponseError[m_errorCode=0, m_errorText=], "
                        "m_status=3]")},
        {HandshakeRequest(1, 21, HostPort(QStringLiteral("h"), 1), kTypes).toString(),
         QStringLiteral("HandshakeRequest[requestId()=1, m_clientProtocolVersion=21, m_zureduDovadoHostPort=HostPort[m_host=h, "
                        "m_port=1], m_networkMessageTypesSupportedByClient={1,7,32512}]")},
        {RenewWebApiAccessTokenResponse(2, QByteArray(16, 'x')).toString(),
         QStringLiteral("RenewWebApiAccessTokenResponse[m_requestId=2, m_error=ResponseError[m_errorCode=0, "
                        "m_errorText=], m_webApiAccessToken.size()=16]")},
        {UdpCryptKeyChangedEvent(QByteArray(32, 'k')).toString(),
         QStringLiteral("UdpCryptKeyChangedEvent[m_udpCryptKey.size()=32]")},
        {LogoutResponse().toString(), QStringLiteral("LogoutResponse[Null]")},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(c.text, c.expected);
}

// Response::createErrorResponse picks the response class that matches the request, copies the
// request id and fills the remaining fields with failure values, so a caller can answer a request
// without knowing its class.
TEST(HandshakeLoginLogoutMessagesTest, ErrorFormsOfRefusedRequests)
{
    const ResponseError error(QStringLiteral("Refused."));
    const auto login = Response::createErrorResponse(LoginRequest(5, QStringLiteral("a"), QString(), ClientType::Web,
                                                                  QString(), true),
                                                     error);
    ASSERT_TRUE(login);
    // The cast to a reference throws std::bad_cast if another response class was created, which
    // fails the test.
    const auto &loginResponse = dynamic_cast<const LoginResponse &>(*login);
    EXPECT_EQ(loginResponse.requestId(), 5u);
    EXPECT_EQ(loginResponse.status(), LoginResponseStatus::UnknownError);
    EXPECT_EQ(loginResponse.userId(), -1);
    EXPECT_EQ(loginResponse.error(), error);

    const auto init = Response::createErrorResponse(InitConnectionRequest(6, kSessionId), error);
    ASSERT_TRUE(init);
    EXPECT_EQ(dynamic_cast<const InitConnectionResponse &>(*init).status(), InitConnectionResponse::Status::UnknownError);
    // Even a null request gets its error form, since the choice depends on the message type, which
    // a null message keeps.
    const auto handshake = Response::createErrorResponse(HandshakeRequest(), error);
    ASSERT_TRUE(handshake);
    EXPECT_EQ(handshake->type(), NetworkMessageType::HandshakeResponse);
    // This request has no error form. The result is a null pointer, so callers must check it
    // before use.
    EXPECT_FALSE(Response::createErrorResponse(RenewWebApiAccessTokenRequest(1, 2, 3), error));
}

// The failure record names the source of the class that refused the list.
QMutex contextMutex;
// Guarded by contextMutex, because Qt calls the message handler on whichever thread logs.
QString lastContextFile;

void recordContext(QtMsgType, const QMessageLogContext &context, const QString &)
{
    QMutexLocker locker(&contextMutex);
    lastContextFile = QString::fromUtf8(context.file ? context.file : "");
}

TEST(HandshakeLoginLogoutMessagesTest, FailureRecordNamesTheClassSource)
{
    const QtMessageHandler previous = qInstallMessageHandler(&recordContext);
    EXPECT_TRUE(LoginRequest::fromArgs(ArgList()).isNull());
    // The old handler goes back before the mutex is locked below. QMutex is not recursive, so a
    // message logged on this thread while the lock is held would deadlock inside recordContext.
    qInstallMessageHandler(previous);
    QMutexLocker locker(&contextMutex);
    // Only the end is compared, as the leading directories depend on where the build runs.
    EXPECT_TRUE(lastContextFile.endsWith(QStringLiteral("src/handshake_login_logout/login_request.cpp")))
        << lastContextFile.toStdString();
}

} // namespace
