#include "message_test_support.h"
#include "server_push_notification_options_changed_event.h"
#include "server_push_notification_options_request.h"
#include "server_push_notification_options_response.h"
#include "set_server_push_notification_options_request.h"
#include "test_push_notification_request.h"

#include <gtest/gtest.h>

#include <limits>

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

const QString kPrivateKey = QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n");

ServerPushNotificationOptions customOptions(const QString &privateKey)
{
    return ServerPushNotificationOptions(
        true, false, true, false,
        CustomPushOptionsForAndroid(QStringLiteral("tesmar-push"), QStringLiteral("1:2345:android:ab"),
                                    QStringLiteral("AIzaSyKey"), QStringLiteral("key-id-7"), privateKey,
                                    QStringLiteral("push@tesmar-push.iam.gserviceaccount.com"),
                                    QStringLiteral("https://oauth2.googleapis.com/token")),
        CustomPushOptionsForIOS());
}

QList<ServerPushNotificationOptions> nonNullPushOptions()
{
    return {customOptions(kPrivateKey), customOptions(QString()), ServerPushNotificationOptions::defaultOptions(),
            ServerPushNotificationOptions(false, false, false, false, CustomPushOptionsForAndroid(),
                                          CustomPushOptionsForIOS())};
}

TEST(ServerPushNotificationOptionsMessagesTest, RoundTrip)
{
    const ResponseError denied(QStringLiteral("Permission denied."));
    for (const quint32 requestId : {0u, 1u, 4294967295u}) {
        expectRoundTrip(ServerPushNotificationOptionsRequest(requestId));
        for (const ResponseError &error : {ResponseError(), denied}) {
            expectRoundTrip(SetServerPushNotificationOptionsResponse(requestId, error));
            expectRoundTrip(TestPushNotificationResponse(requestId, error));
        }
        for (const qint32 target : {0, 1})
            expectRoundTrip(TestPushNotificationRequest(requestId, target));
    }
    for (const ServerPushNotificationOptions &options : nonNullPushOptions()) {
        expectRoundTrip(ServerPushNotificationOptionsResponse(4294967295u, ResponseError(), options));
        expectRoundTrip(ServerPushNotificationOptionsResponse(2, denied, options));
        expectRoundTrip(SetServerPushNotificationOptionsRequest(4294967295u, options));
        expectRoundTrip(ServerPushNotificationOptionsChangedEvent(options));
    }
}

TEST(ServerPushNotificationOptionsMessagesTest, MalformedListsAreRefused)
{
    const QByteArray record = customOptions(kPrivateKey).toByteArray();
    for (const ArgList &args : {makeArgs(), makeArgs("1"), makeArgs(U32{1})})
        expectRefused<ServerPushNotificationOptionsRequest>(args);
    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}), makeArgs(I32{1}, QByteArray()),
                                makeArgs(I32{1}, I32{0}, record), makeArgs(I32{1}, QByteArray(), true)})
        expectRefused<ServerPushNotificationOptionsResponse>(args);
    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}), makeArgs(I32{1}, I32{5}), makeArgs(I64{1}, record)})
        expectRefused<SetServerPushNotificationOptionsRequest>(args);
    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}), makeArgs(I32{1}, "")}) {
        expectRefused<SetServerPushNotificationOptionsResponse>(args);
        expectRefused<TestPushNotificationResponse>(args);
    }
    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}), makeArgs("x")})
        expectRefused<ServerPushNotificationOptionsChangedEvent>(args);
    // Both elements are required; the target is an Int32 and nothing narrower or wider.
    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}), makeArgs(I32{1}, I16{1}), makeArgs(I32{1}, I64{1}),
                                makeArgs(I32{1}, I8{0}), makeArgs(I64{1}, I32{1})})
        expectRefused<TestPushNotificationRequest>(args);
}

// A Set request that would store the null record is refused; the record reader logs why, and the request its
// failure record.
TEST(ServerPushNotificationOptionsMessagesTest, SetRequestWithoutReadableRecordIsRefused)
{
    for (const QByteArray &bytes :
         {QByteArray(), makeArgs(true, true, "x").toByteArray(), QByteArray("\x18\xff\xff", 3)}) {
        LogCapture log;
        const auto request = SetServerPushNotificationOptionsRequest::fromArgs(makeArgs(I32{1}, bytes));
        EXPECT_TRUE(request.isNull());
        EXPECT_EQ(request.requestId(), 0u);
        EXPECT_TRUE(request.serverPushNotificationOptions().isNull());
        EXPECT_EQ(log.criticalCount(), 2) << log.text().toStdString();
        EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Wrong args:")), 1) << log.text().toStdString();
    }
}

// The response and the event carry whatever the record reader made of the bytes: a null record is no failure.
TEST(ServerPushNotificationOptionsMessagesTest, UnreadableRecordGivesNullRecordInResponseAndEvent)
{
    const QByteArray noArgList("\x18\xff\xff", 3);
    LogCapture log;
    const auto event = expectDecoded<ServerPushNotificationOptionsChangedEvent>(makeArgs(noArgList));
    EXPECT_TRUE(event.serverPushNotificationOptions().isNull());
    const auto response =
        expectDecoded<ServerPushNotificationOptionsResponse>(makeArgs(I32{9}, QByteArray(), noArgList));
    EXPECT_EQ(response.requestId(), 9u);
    EXPECT_TRUE(response.serverPushNotificationOptions().isNull());
    EXPECT_EQ(log.criticalCount(), 2) << log.text().toStdString();
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Wrong args:")), 0) << log.text().toStdString();
}

TEST(ServerPushNotificationOptionsMessagesTest, WireFormAndTrailingElements)
{
    const ServerPushNotificationOptions options = customOptions(kPrivateKey);
    EXPECT_EQ(TestPushNotificationRequest(4294967295u, TestPushNotificationRequest::AllUsers).toArgs().toByteArray(),
              QByteArray::fromHex("06ffffffff 0601000000"));
    EXPECT_EQ(SetServerPushNotificationOptionsRequest(1, options).toArgs().toByteArray(),
              makeArgs(I32{1}, options.toByteArray()).toByteArray());
    EXPECT_EQ(ServerPushNotificationOptionsChangedEvent(options).toArgs().toByteArray(),
              makeArgs(options.toByteArray()).toByteArray());

    // The private key travels in a Set request; only the texts leave it out.
    const auto request =
        expectDecoded<SetServerPushNotificationOptionsRequest>(makeArgs(I32{3}, options.toByteArray(), "extra"));
    EXPECT_EQ(request.serverPushNotificationOptions(), options);
    EXPECT_EQ(request.serverPushNotificationOptions().customPushOptionsForAndroid().privateKey(), kPrivateKey);

    EXPECT_EQ(expectDecoded<ServerPushNotificationOptionsRequest>(makeArgs(I32{42}, "extra")).requestId(), 42u);
    const auto test = expectDecoded<TestPushNotificationRequest>(makeArgs(I32{8}, I32{1}, I64{1}));
    EXPECT_EQ(test.requestId(), 8u);
    EXPECT_EQ(test.target(), TestPushNotificationRequest::AllUsers);
    // A target without a name is refused: a stray number must not reach every user's devices.
    for (const qint32 target : {2, 7, -1, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()})
        expectRefused<TestPushNotificationRequest>(makeArgs(I32{8}, I32{target}));
}

TEST(ServerPushNotificationOptionsMessagesTest, DebugTexts)
{
    const ServerPushNotificationOptions options = customOptions(kPrivateKey);
    const QString record = options.toString();
    EXPECT_EQ(ServerPushNotificationOptionsRequest().toString(),
              QStringLiteral("ServerPushNotificationOptionsRequest[Null]"));
    EXPECT_EQ(ServerPushNotificationOptionsRequest(4294967295u).toString(),
              QStringLiteral("ServerPushNotificationOptionsRequest[requestId()=4294967295]"));
    EXPECT_EQ(SetServerPushNotificationOptionsRequest().toString(),
              QStringLiteral("SetServerPushNotificationOptionsRequest[requestId()=0, "
                             "m_serverPushNotificationOptions=ServerPushNotificationOptions[Null]]"));
    EXPECT_EQ(SetServerPushNotificationOptionsRequest(5, options).toString(),
              QStringLiteral("SetServerPushNotificationOptionsRequest[requestId()=5, m_serverPushNotificationOptions=")
                  + record + QStringLiteral("]"));
    EXPECT_EQ(ServerPushNotificationOptionsResponse(6, ResponseError(), options).toString(),
              QStringLiteral("ServerPushNotificationOptionsResponse[m_requestId=6, "
                             "m_error=ResponseError[m_errorCode=0, m_errorText=], m_serverPushNotificationOptions=")
                  + record + QStringLiteral("]"));
    EXPECT_EQ(ServerPushNotificationOptionsResponse().toString(),
              QStringLiteral("ServerPushNotificationOptionsResponse[Null, "
                             "m_serverPushNotificationOptions=ServerPushNotificationOptions[Null]]"));
    EXPECT_EQ(ServerPushNotificationOptionsChangedEvent().toString(),
              QStringLiteral("ServerPushNotificationOptionsChangedEvent[Null]"));
    EXPECT_EQ(SetServerPushNotificationOptionsResponse().toString(),
              QStringLiteral("SetServerPushNotificationOptionsResponse[Null]"));
    EXPECT_EQ(TestPushNotificationResponse(4, ResponseError()).toString(),
              QStringLiteral("TestPushNotificationResponse[m_requestId=4, m_error=ResponseError[m_errorCode=0, "
                             "m_errorText=]]"));

    // "isNull" is no null flag to the text builder: the null test request prints its three pairs.
    EXPECT_EQ(TestPushNotificationRequest().toString(),
              QStringLiteral("TestPushNotificationRequest[isNull=true, requestId=0, target=SenderOnly]"));
    EXPECT_EQ(TestPushNotificationRequest(9, 1).toString(),
              QStringLiteral("TestPushNotificationRequest[isNull=false, requestId=9, target=AllUsers]"));
    EXPECT_EQ(TestPushNotificationRequest(9, 7).toString(),
              QStringLiteral("TestPushNotificationRequest[isNull=false, requestId=9, target=Unknown]"));
    EXPECT_EQ(TestPushNotificationRequest(9, -1).toString(),
              QStringLiteral("TestPushNotificationRequest[isNull=false, requestId=9, target=Unknown]"));
}

// The private key (and the other secrets of the Android options) show by their length only.
TEST(ServerPushNotificationOptionsMessagesTest, PrivateKeyNeverPrinted)
{
    const ServerPushNotificationOptions options = customOptions(kPrivateKey);
    const QString length = QStringLiteral("m_privateKey.size()=%1").arg(kPrivateKey.size());
    for (const QString &text : {SetServerPushNotificationOptionsRequest(1, options).toString(),
                                ServerPushNotificationOptionsResponse(1, ResponseError(), options).toString(),
                                ServerPushNotificationOptionsChangedEvent(options).toString()}) {
        EXPECT_FALSE(text.contains(QStringLiteral("PRIVATE KEY"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("AIzaSyKey"))) << text.toStdString();
        EXPECT_TRUE(text.contains(length)) << text.toStdString();
    }
}

} // namespace
