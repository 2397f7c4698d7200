/*
 * Checks how push payloads look from outside, as JSON and as debug text, and what the debug text
 * of a recipient gives away. The JSON test walks a table of ready-made payloads, each beside the
 * object it must produce, while the other tests compare or search strings directly. The payloads
 * share one recipient, from which they take the server id.
 */
#include "impl/push_payloads.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

using namespace push_notification_sender_impl;

namespace {

// The id 12 here is not what ends up in recipientUserId: the nudge case passes -12 as its own
// argument and expects "-12".
const PushNotificationRecipient kRecipient(QStringLiteral("S"), 12, ClientType::iOS, QStringLiteral("t"),
                                           QStringLiteral("v"), true, QByteArray());

// The base class pointer lets one table hold every payload class. It is shared, not unique,
// because filling a QList from a braced list copies the rows.
struct PayloadCase
{
    const char *name;
    std::shared_ptr<PushPayload> payload;
    QJsonObject json;
};

} // namespace

TEST(PushPayloadsTest, JsonFormsCarryEveryValueAsString)
{
    // The id -9000000000 does not fit in 32 bits, so that row fails if an id is narrowed or loses
    // its sign. With a null caller name the callkit.callerUserName key is absent, not empty.
    const QList<PayloadCase> cases = {
        {"test", std::make_shared<TestPushPayload>(kRecipient, 12, "Test", "Test Push Notification"),
         {{"type", "1"}, {"serverId", "S"}, {"recipientUserId", "12"}, {"title", "Test"},
          {"body", "Test Push Notification"}}},
        {"text message", std::make_shared<TextMessagePushPayload>(kRecipient, 12, "Ann", "hi", 3, 44),
         {{"type", "2"}, {"serverId", "S"}, {"recipientUserId", "12"}, {"title", "Ann"}, {"body", "hi"},
          {"roomId", "3"}, {"textMessageId", "44"}}},
        {"nudge with negative ids", std::make_shared<NudgePushPayload>(kRecipient, -12, "Ann", "Ann is nudging you",
                                                                       -3, -9000000000LL),
         {{"type", "3"}, {"serverId", "S"}, {"recipientUserId", "-12"}, {"title", "Ann"},
          {"body", "Ann is nudging you"}, {"roomId", "-3"}, {"senderUserId", "-9000000000"}}},
        {"call", std::make_shared<VoIpPushPayload>(kRecipient, 12, "Ann", 5, 3),
         {{"type", "4"}, {"serverId", "S"}, {"recipientUserId", "12"}, {"callkit.messageType", "incoming-call"},
          {"callkit.serverId", "S"}, {"callkit.callerUserId", "5"}, {"callkit.calleeUserId", "12"},
          {"callkit.roomId", "3"}, {"callkit.callerUserName", "Ann"}}},
        {"call of an unknown caller", std::make_shared<VoIpPushPayload>(kRecipient, 12, QString(), 5, 3),
         {{"type", "4"}, {"serverId", "S"}, {"recipientUserId", "12"}, {"callkit.messageType", "incoming-call"},
          {"callkit.serverId", "S"}, {"callkit.callerUserId", "5"}, {"callkit.calleeUserId", "12"},
          {"callkit.roomId", "3"}}},
    };
    for (const PayloadCase &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Whole objects are compared, so a surplus key fails as well as a missing one; key order
        // does not matter.
        EXPECT_EQ(testCase.payload->toJson(), testCase.json);
    }
}

TEST(PushPayloadsTest, DebugTextsNameTheKindAndItsFields)
{
    // The message body shows only as its length, 2 for "hi", while the title is written out.
    EXPECT_EQ(TextMessagePushPayload(kRecipient, 12, "Ann", "hi", 3, 44).toString(),
              "TextMessagePushPayload[m_type=2, m_serverId=S, m_recipientUserId=12, m_title=Ann, m_body.size()=2, "
              "m_roomId=3, m_textMessageId=44]");
    EXPECT_EQ(VoIpPushPayload(kRecipient, 12, "Ann", 5, 3).toString(),
              "VoIpPushPayload[m_type=4, m_serverId=S, m_recipientUserId=12, m_callerUserName=Ann, "
              "m_callerUserId=5, m_roomId=3]");
}

TEST(PushPayloadsTest, RecipientDebugTextShowsSecretsByLengthOnly)
{
    const PushNotificationRecipient recipient(QStringLiteral("S"), 12, ClientType::Android,
                                              QStringLiteral("secret-device"), QStringLiteral("secret-voip"), false,
                                              QByteArray(32, 'k'));
    const QString text = recipient.toString();
    // Both tokens contain the word "secret", so one search covers them; "secret-device" has the 13
    // characters expected below.
    EXPECT_FALSE(text.contains("secret")) << text.toStdString();
    EXPECT_TRUE(text.contains("m_clientDeviceToken.size()=13")) << text.toStdString();
    EXPECT_TRUE(text.contains("m_pushNotificationEncryptionKey.size()=32")) << text.toStdString();
}
