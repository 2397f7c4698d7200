/*
 * Checks the requests a sender makes for APNs and FCM against a mock server that records path,
 * headers, body and decrypted payload. The usual course is to send, wait for a number of recorded
 * requests and compare their JSON as a whole, so an extra field fails a test just as a missing one
 * does. Tests that read the log wait for the poster's requestFinished instead, which follows the
 * warning. The poster is one per process and outlives the senders, so its cached connections carry
 * over from test to test.
 */
#include "push_sender_fixture.h"

#include "log_capture.h"
#include "server_property_engine.h"

#include "impl/push_request_poster.h"
#include "impl/text_message_push_queue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

using namespace push_notification_sender_impl;

namespace {

class PushClientsTest : public PushSenderFixture
{
protected:
    // The base class goes first, since the user and the sender are made in the environment it sets
    // up.
    void SetUp() override
    {
        PushSenderFixture::SetUp();
        m_ann = insertUser(QStringLiteral("ann")).userId();
        createSender();
    }

    // For tests that expect exactly one request. The expectations do not stop the test, so an
    // empty list returns an empty object instead of reaching first(), which needs an element.
    QJsonObject single()
    {
        const QList<QJsonObject> requests = waitForRequests(1);
        EXPECT_EQ(requests.size(), 1);
        if (requests.isEmpty())
            return QJsonObject();
        // The mock lists here what it found wrong with a request; the dump shows the whole request
        // when the list is not empty.
        EXPECT_EQ(requests.first().value("problems").toArray(), QJsonArray()) << dump(requests.first());
        return requests.first();
    }

    static std::string dump(const QJsonObject &object)
    {
        return QJsonDocument(object).toJson().toStdString();
    }

    // The user whose name the payloads show. Id 999, used below, belongs to nobody and brings out
    // the unknown-user texts.
    qint64 m_ann = 0;
};

// A missing key, or a value that is not an object, gives an empty object. Nested calls are
// therefore safe to chain, and a wrong structure shows up as a failed comparison.
QJsonObject object(const QJsonObject &parent, const char *key)
{
    return parent.value(QLatin1String(key)).toObject();
}

} // namespace

// With a key, the visible alert must not tell who nudges whom: the name "ann" may appear only in
// the decrypted payload. The mutable-content flag lets the application's extension replace the
// generic text on the phone.
TEST_F(PushClientsTest, ApnsAlertShowsTheGenericTextAndCarriesThePayloadEncrypted)
{
    m_sender->sendNudgePushNotification(m_ann, 3, recipient(12, ClientType::iOS));
    const QJsonObject request = single();
    EXPECT_EQ(request.value("service"), "apns");
    EXPECT_EQ(request.value("path"), "/production/3/device/device-1");
    const QJsonObject headers = object(request, "headers");
    EXPECT_EQ(headers.value("apns-push-type"), "alert");
    EXPECT_EQ(headers.value("apns-topic"), PushMockServer::kTopic);
    const QJsonObject body = object(request, "body");
    EXPECT_EQ(object(body, "aps"),
              (QJsonObject{{"alert", QJsonObject{{"title", "Tesmar"}, {"body", "Someone is nudging you"}}},
                           {"sound", "nudge.wav"},
                           {"mutable-content", 1},
                           {"category", "nudge"}}));
    EXPECT_EQ(object(request, "decrypted"),
              (QJsonObject{{"type", "3"}, {"serverId", "server-1"}, {"recipientUserId", "12"}, {"title", "ann"},
                           {"body", "ann is nudging you"}, {"roomId", "3"},
                           {"senderUserId", QString::number(m_ann)}}));
}

TEST_F(PushClientsTest, ApnsAlertWithoutKeyCarriesOnlyTheAlertAndSandboxGoesToTheSandbox)
{
    // The last two arguments mean no encryption key and no production certificate. The first
    // leaves the body with nothing but the alert, the second selects the sandbox path.
    m_sender->sendTestPushNotification(recipient(12, ClientType::iOS, "device-2", false, false));
    const QJsonObject request = single();
    EXPECT_EQ(request.value("path"), "/sandbox/3/device/device-2");
    // The whole body is compared, so a payload sent along in the clear would fail here.
    EXPECT_EQ(object(request, "body"),
              (QJsonObject{{"aps", QJsonObject{{"alert", QJsonObject{{"title", "Tesmar"},
                                                                     {"body", "Test Push Notification"}}},
                                               {"sound", "default"},
                                               {"mutable-content", 1},
                                               {"category", "message"}}}}));
}

TEST_F(PushClientsTest, ApnsCallGoesToTheVoipTopicWithoutAlert)
{
    // One recipient has a key and the other has none, which covers both payload forms in one run.
    // The calls go to the tokens prefixed "voip-", not to the alert tokens.
    m_sender->sendVoIPPushNotification(3, m_ann, recipient(12, ClientType::iOS));
    m_sender->sendVoIPPushNotification(3, 999, recipient(12, ClientType::iOS, "device-3", false));
    const QList<QJsonObject> requests = waitForRequests(2);
    ASSERT_EQ(requests.size(), 2);
    for (const QJsonObject &request : requests) {
        EXPECT_EQ(request.value("problems").toArray(), QJsonArray()) << dump(request);
        EXPECT_EQ(object(request, "headers").value("apns-push-type"), "voip");
        EXPECT_EQ(object(request, "headers").value("apns-topic"), PushMockServer::kTopic + ".voip");
        EXPECT_FALSE(object(request, "body").contains("aps"));
    }
    // Requests are looked up by device from here on, because the order in which the two arrive is
    // not fixed.
    const QJsonObject encrypted = requestTo("voip-device-1");
    EXPECT_EQ(encrypted.value("path"), "/production/3/device/voip-device-1");
    // Encrypted: the ids only, no caller name.
    EXPECT_EQ(object(encrypted, "decrypted"),
              (QJsonObject{{"serverId", "server-1"}, {"callerUserId", QString::number(m_ann)},
                           {"calleeUserId", "12"}, {"roomId", "3"}}));
    // Without a key the plain payload; an unknown caller has no name.
    EXPECT_EQ(object(requestTo("voip-device-3"), "body"),
              (QJsonObject{{"type", "4"}, {"serverId", "server-1"}, {"recipientUserId", "12"},
                           {"callkit.messageType", "incoming-call"}, {"callkit.serverId", "server-1"},
                           {"callkit.callerUserId", "999"}, {"callkit.calleeUserId", "12"}, {"callkit.roomId", "3"}}));
}

// Covers three messages: a nudge with a key from an unknown user, a test push without a key, and a
// call with a key. Only the one without a key may have a notification block, which Android shows
// by itself; the others are data for the application to decrypt.
TEST_F(PushClientsTest, FcmMessagesCarryDataWithAKeyAndANotificationWithout)
{
    m_sender->sendNudgePushNotification(999, 3, recipient(12, ClientType::Android));
    m_sender->sendTestPushNotification(recipient(12, ClientType::Android, "device-2", false));
    m_sender->sendVoIPPushNotification(3, m_ann, recipient(12, ClientType::Android, "device-4"));
    const QList<QJsonObject> requests = waitForRequests(3);
    ASSERT_EQ(requests.size(), 3);
    for (const QJsonObject &request : requests) {
        EXPECT_EQ(request.value("problems").toArray(), QJsonArray()) << dump(request);
        EXPECT_EQ(request.value("path"), "/v1/projects/tesmar-test/messages:send");
    }

    const QJsonObject nudge = object(object(requestTo("device-1"), "body"), "message");
    EXPECT_EQ(nudge.value("token"), "device-1");
    // Comparing the whole android object also proves that no notification block is present.
    EXPECT_EQ(object(nudge, "android"), (QJsonObject{{"priority", "high"}}));
    EXPECT_EQ(object(requestTo("device-1"), "decrypted"),
              (QJsonObject{{"type", "3"}, {"serverId", "server-1"}, {"recipientUserId", "12"},
                           {"title", "Unknown User"}, {"body", "Unknown User is nudging you"}, {"roomId", "3"},
                           {"senderUserId", "999"}, {"channel_id", "nudge"}}));

    // Without a key the text stands readable in the notification, and no data block goes with it.
    EXPECT_EQ(object(requestTo("device-2"), "body"),
              (QJsonObject{{"message", QJsonObject{{"token", "device-2"},
                                                   {"android", QJsonObject{{"priority", "high"},
                                                                           {"notification",
                                                                            QJsonObject{{"title", "Tesmar"},
                                                                                        {"body", "Test Push Notification"},
                                                                                        {"sound", "default"},
                                                                                        {"channel_id", "default"}}}}}}}}));

    // An Android phone takes calls on its one registration token.
    const QJsonObject call = object(object(requestTo("device-4"), "body"), "message");
    EXPECT_EQ(object(call, "android"), (QJsonObject{{"priority", "high"}}));
    // Unlike the encrypted APNs call, the FCM one carries the caller's name as well.
    EXPECT_EQ(object(requestTo("device-4"), "decrypted"),
              (QJsonObject{{"serverId", "server-1"}, {"callerUserId", QString::number(m_ann)},
                           {"calleeUserId", "12"}, {"roomId", "3"}, {"callerUserName", "ann"}}));
}

// Runs the four combinations of platform switches against seven client types, sending each push
// kind every time. The requests that arrive must come only from an enabled platform and its own
// client type.
TEST_F(PushClientsTest, PlatformSettingsAndClientTypesDecideWhoIsServed)
{
    const ClientType types[] = {ClientType::Unknown, ClientType::Windows, ClientType::MacOS, ClientType::LinuxDesktop,
                                ClientType::Android, ClientType::iOS, ClientType::Web};
    struct Case
    {
        bool android;
        bool ios;
    };
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    qsizetype expected = 0;
    for (const Case &testCase : cases) {
        setPushOptions(testCase.android, testCase.ios);
        for (const ClientType &type : types) {
            // The token records type and switches, as in "Android-1-0" for an Android client while
            // only Android is enabled, so the recorded device tells which case let the push
            // through.
            const QString token = QStringLiteral("%1-%2-%3").arg(type.name()).arg(testCase.android).arg(testCase.ios);
            m_sender->sendTestPushNotification(recipient(1, type, token));
            m_sender->sendNudgePushNotification(m_ann, 1, recipient(1, type, token));
            m_sender->sendVoIPPushNotification(1, m_ann, recipient(1, type, token));
            m_sender->sendTextMessagePushNotification(
                TextMessage(7, m_ann, 1, 0, TextMessageType::Regular, TextMarkupType::TextPlain, "hi",
                            TextMessageProperties(), 1, 1),
                recipient(1, type, token));
        }
        // Three kinds go at once: test, nudge and call. Each platform is on in two of the four
        // cases, so 12 requests are expected in all.
        if (testCase.android)
            expected += 3;
        if (testCase.ios)
            expected += 3;
    }
    // Text-message pushes wait in the queue; nothing of them has gone yet.
    EXPECT_EQ(m_sender->textMessagePushQueue()->pendingCount(), 3 * 7);
    const QList<QJsonObject> requests = waitForRequests(expected);
    // Removing "voip-" folds an iPhone's call push into the same device as its alerts, which
    // leaves four names.
    QSet<QString> devices;
    for (const QJsonObject &request : requests)
        devices.insert(request.value("device").toString().remove(QStringLiteral("voip-")));
    EXPECT_EQ(requests.size(), expected);
    EXPECT_EQ(devices, (QSet<QString>{"Android-1-0", "Android-1-1", "iOS-0-1", "iOS-1-1"}));
}

// First the services reject two pushes, then a sender without access tokens tries two more. The
// reason for a failure must reach the log, the device token and the access token must not.
TEST_F(PushClientsTest, MissingTokensAndFailedRequestsAreLoggedWithoutSecrets)
{
    // Made before the sends so that no signal is missed. Two signals mean that both warnings are
    // already in the log.
    QSignalSpy finished(PushRequestPoster::instance(), &PushRequestPoster::requestFinished);
    LogCapture log;
    m_sender->sendTestPushNotification(recipient(1, ClientType::iOS, "bad-token"));
    m_sender->sendTestPushNotification(recipient(1, ClientType::Android, "gone-token"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, waitCeilingMs(10000)));
    const QList<QJsonObject> requests = mock().requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requestTo("bad-token").value("status"), 400);
    EXPECT_EQ(requestTo("gone-token").value("status"), 410);
    // One warning per rejected request, each with the service's reason, which comes from the
    // reply's body.
    EXPECT_EQ(log.count(QtWarningMsg, "Cannot send push notification:"), 2) << log.text().toStdString();
    EXPECT_TRUE(log.contains(QtWarningMsg, "BadDeviceToken"));
    EXPECT_TRUE(log.contains(QtWarningMsg, "Unregistered"));
    EXPECT_FALSE(log.contains("bad-token")) << log.text().toStdString();
    EXPECT_FALSE(log.contains(PushMockServer::kApnsToken));

    // The new sender gets empty access tokens for both services.
    createSender(5000, QString(), QString());
    log.clear();
    m_sender->sendTestPushNotification(recipient(1, ClientType::iOS));
    m_sender->sendTestPushNotification(recipient(1, ClientType::Android));
    // Checked without waiting: the refusal is logged during the call itself, before a request
    // would be posted.
    EXPECT_EQ(log.count(QtWarningMsg, "APNs access token is empty, cannot send push notification"), 1);
    EXPECT_EQ(log.count(QtWarningMsg, "FCM access token is empty, cannot send push notification"), 1);
}

// The project id from the custom options replaces the default one in the URL. An empty id must
// leave a critical message as well as the failed request's warning.
TEST_F(PushClientsTest, CustomAndroidProjectNamesTheUrlAndAnEmptyOneFailsLoudly)
{
    const CustomPushOptionsForAndroid custom(QStringLiteral("own-project"), "app", "api", "kid", "key", "mail", "uri");
    m_engine->serverPropertyEngine()->setServerPushNotificationOptions(
        ServerPushNotificationOptions(true, true, true, false, custom, CustomPushOptionsForIOS()));
    m_sender->sendTestPushNotification(recipient(1, ClientType::Android));
    EXPECT_EQ(single().value("path"), "/v1/projects/own-project/messages:send");

    const CustomPushOptionsForAndroid empty(QString(), "app", "api", "kid", "key", "mail", "uri");
    m_engine->serverPropertyEngine()->setServerPushNotificationOptions(
        ServerPushNotificationOptions(true, true, true, false, empty, CustomPushOptionsForIOS()));
    // Made after the first push, as the wait below is meant for the second.
    QSignalSpy finished(PushRequestPoster::instance(), &PushRequestPoster::requestFinished);
    LogCapture log;
    m_sender->sendTestPushNotification(recipient(1, ClientType::Android));
    ASSERT_TRUE(finished.wait(waitCeilingMs(10000)));
    EXPECT_EQ(log.count(QtCriticalMsg, "Empty projectId in CustomPushOptionsForAndroid"), 1);
    EXPECT_EQ(log.count(QtWarningMsg, "Cannot send push notification:"), 1) << log.text().toStdString();
    // Still the one request to "own-project": the push with the empty id added none to the mock's
    // record.
    EXPECT_EQ(mock().requests().size(), 1);
}

// The set drops duplicates, so three ids remain only if no two requests share one.
TEST_F(PushClientsTest, EachApnsRequestHasItsOwnId)
{
    for (int i = 0; i < 3; ++i)
        m_sender->sendTestPushNotification(recipient(1, ClientType::iOS));
    QSet<QString> ids;
    for (const QJsonObject &request : waitForRequests(3))
        ids.insert(object(request, "headers").value("apns-id").toString());
    EXPECT_EQ(ids.size(), 3);
}

// A server whose certificate does not lead to a trusted authority must not receive the push, not
// even its headers.
TEST_F(PushClientsTest, ServerWithoutTrustedCertificateGetsNothing)
{
    // A connection kept from an earlier test has its handshake behind it and would carry the
    // request without a new certificate check.
    PushRequestPoster::instance()->closeIdleConnections();
    const QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    QSslConfiguration untrusting = trusting;
    // With the system's authorities alone, the mock's certificate is no longer accepted.
    untrusting.setCaCertificates(QSslConfiguration::systemCaCertificates());
    QSslConfiguration::setDefaultConfiguration(untrusting);

    QSignalSpy finished(PushRequestPoster::instance(), &PushRequestPoster::requestFinished);
    LogCapture log;
    m_sender->sendTestPushNotification(recipient(1, ClientType::iOS));
    // The result is kept and asserted later: a failed ASSERT leaves the function at once and would
    // skip restoring the default configuration for the tests that follow.
    const bool isFinished = finished.wait(waitCeilingMs(10000));
    QSslConfiguration::setDefaultConfiguration(trusting);
    // The connection made without trust stays in the poster's cache and would fail the next test's requests.
    PushRequestPoster::instance()->closeIdleConnections();
    ASSERT_TRUE(isFinished);
    // Two lines for one request: the critical one from the TLS error slot, then the warning when
    // the reply finishes with an error.
    EXPECT_EQ(log.count(QtCriticalMsg, "TLS errors on a push notification request:"), 1) << log.text().toStdString();
    EXPECT_EQ(log.count(QtWarningMsg, "Cannot send push notification:"), 1);
    EXPECT_TRUE(mock().requests().isEmpty());
}
