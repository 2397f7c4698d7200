/*
 * Checks the messages that carry push notification settings, device tokens and Firebase options,
 * from argument list to object and back. Valid messages go through round trips, while hand-built
 * lists probe what a decoder refuses, ignores or replaces by defaults. Further tests pin the exact
 * encoded bytes, the debug texts and the error responses. The tests share only constants, so they
 * can run in any order, and those that inspect logging create their capture before the first
 * decode.
 */
#include "firebase_options_changed_event.h"
#include "firebase_options_request.h"
#include "firebase_options_response.h"
#include "log_capture.h"
#include "message_test_support.h"
#include "set_client_device_token_request.h"
#include "set_push_notification_encryption_key_request.h"
#include "set_user_push_notification_options_request.h"

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

// 32 bytes counting up from 00 to 1f, so a lost, doubled or reordered byte changes the value. The
// debug text test relies on the length of 32.
const QByteArray kKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
// The third string is 18 characters long, which is the size the debug text test expects to see in
// its place.
const FirebaseOptions kFirebase(QStringLiteral("tesmar-push"), QStringLiteral("1:4711:android:0a1b"),
                                QStringLiteral("AIzaSyD-secret-key"));
// The text of default-constructed options: enabled, with five statuses. It must be changed
// together with the defaults, as the null request's debug text is built from it.
const QString kDefaultOptionsText = QStringLiteral("UserPushNotificationOptions[m_isPushNotificationsEnabled=true, "
                                                   "m_presenceStatusesWithPushEnabled={2,3,5,6,7}]");

// Each message appears with ordinary and with extreme content. 4294967295 is the largest unsigned
// 32-bit request id and has the same bits as -1, so a signed conversion on the way would show up
// here.
TEST(PushNotificationsMessagesTest, RoundTrip)
{
    const ResponseError error(QStringLiteral("Refused."));
    expectRoundTrip(SetPushNotificationEncryptionKeyRequest(4294967295u, kKey));
    expectRoundTrip(SetPushNotificationEncryptionKeyRequest(1, QByteArray()));
    // Five zero bytes must come back as five bytes. Code that treated the key as a zero-terminated
    // string would return an empty one.
    expectRoundTrip(SetPushNotificationEncryptionKeyRequest(1, QByteArray(5, '\0')));
    expectRoundTrip(SetPushNotificationEncryptionKeyResponse(2, ResponseError()));
    expectRoundTrip(SetPushNotificationEncryptionKeyResponse(4294967295u, error));
    expectRoundTrip(SetUserPushNotificationOptionsRequest(3, UserPushNotificationOptions()));
    // Disabled with an empty status set is the opposite of the defaults, so a decoder that fell
    // back to them would be noticed.
    expectRoundTrip(SetUserPushNotificationOptionsRequest(4294967295u, UserPushNotificationOptions(false, {})));
    expectRoundTrip(SetUserPushNotificationOptionsRequest(
        3,
        UserPushNotificationOptions(true,
                                    FlatSet<PresenceStatus>({PresenceStatus::BusyMeeting, PresenceStatus::Offline}))));
    expectRoundTrip(SetUserPushNotificationOptionsResponse(4, ResponseError()));
    expectRoundTrip(SetUserPushNotificationOptionsResponse(4, error));
    expectRoundTrip(SetClientDeviceTokenRequest(5, QStringLiteral("f3K9:APA91b-token")));
    expectRoundTrip(SetClientDeviceTokenRequest(4294967295u, QString()));
    expectRoundTrip(SetClientDeviceTokenResponse(6, ResponseError()));
    expectRoundTrip(SetClientDeviceTokenResponse(6, error));
    expectRoundTrip(FirebaseOptionsRequest(4294967295u));
    expectRoundTrip(FirebaseOptionsResponse(7, kFirebase));
    expectRoundTrip(FirebaseOptionsResponse(4294967295u, FirebaseOptions()));
    expectRoundTrip(FirebaseOptionsChangedEvent(kFirebase));
    // Three empty strings are a valid event.
    expectRoundTrip(FirebaseOptionsChangedEvent(FirebaseOptions()));
}

// Each list breaks one rule of its message: an element is missing or has the wrong type. Types are
// matched exactly, with no conversion between text and bytes or between integer widths.
TEST(PushNotificationsMessagesTest, MalformedListsAreRefused)
{
    expectRefused<SetPushNotificationEncryptionKeyRequest>(ArgList());
    // The key must be a ByteArray.
    expectRefused<SetPushNotificationEncryptionKeyRequest>(makeArgs(I32{1}, "0123456789abcdef0123456789abcdef"));
    // The error element is required even on success, where it is sent as empty bytes.
    expectRefused<SetPushNotificationEncryptionKeyResponse>(makeArgs(I32{1}));
    expectRefused<SetUserPushNotificationOptionsRequest>(makeArgs(I32{1}));
    expectRefused<SetUserPushNotificationOptionsRequest>(makeArgs(I32{1}, "options"));
    expectRefused<SetUserPushNotificationOptionsResponse>(makeArgs(I32{1}, "error"));
    // The reverse of the key's rule: the token must be a string, and the same characters as bytes
    // are refused.
    expectRefused<SetClientDeviceTokenRequest>(makeArgs(I32{1}, QByteArray("token")));
    expectRefused<SetClientDeviceTokenResponse>(ArgList());
    // A request id must be a 32-bit integer; the value 1 fits, but the 64-bit type is refused.
    expectRefused<FirebaseOptionsRequest>(makeArgs(I64{1}));
    expectRefused<FirebaseOptionsResponse>(makeArgs(I32{1}, "project", "application"));
    // No error slot: element 1 is the project id.
    expectRefused<FirebaseOptionsResponse>(makeArgs(I32{1}, QByteArray(), "project", "application", "key"));
    expectRefused<FirebaseOptionsChangedEvent>(makeArgs("project", "application"));
    // The event has no request id, so the leading integer stands where the project string is
    // expected.
    expectRefused<FirebaseOptionsChangedEvent>(makeArgs(I32{1}, "project", "application", "key"));
}

TEST(PushNotificationsMessagesTest, DecodedValues)
{
    // Created before any decoding, so that the check at the end of the test covers every decode in
    // it.
    LogCapture log;
    // A key of any length is carried; the key is used, and checked, elsewhere.
    EXPECT_TRUE(expectDecoded<SetPushNotificationEncryptionKeyRequest>(makeArgs(I32{1}, QByteArray()))
                    .encryptionKey()
                    .isEmpty());
    // The element after the token is ignored, which lets a longer list from another sender still
    // be read.
    EXPECT_EQ(expectDecoded<SetClientDeviceTokenRequest>(makeArgs(I32{1}, "tok", I8{3})).clientDeviceToken(),
              QStringLiteral("tok"));

    // The options are a list of their own, packed into bytes and carried as one element. The
    // statuses are given as 6, 2 to show that their order does not matter to the resulting set.
    const ArgList inner = makeArgs(false, QList<qint8>{6, 2});
    const SetUserPushNotificationOptionsRequest options =
        expectDecoded<SetUserPushNotificationOptionsRequest>(makeArgs(I32{-1}, inner.toByteArray()));
    // The id was sent as the signed value -1 and is read back as its unsigned counterpart.
    EXPECT_EQ(options.requestId(), 4294967295u);
    EXPECT_EQ(options.userPushNotificationOptions(),
              UserPushNotificationOptions(
                  false, FlatSet<PresenceStatus>({PresenceStatus::Available, PresenceStatus::Sleeping})));
    // Empty options bytes give the defaults silently.
    EXPECT_EQ(expectDecoded<SetUserPushNotificationOptionsRequest>(makeArgs(I32{1}, QByteArray()))
                  .userPushNotificationOptions(),
              UserPushNotificationOptions());

    const FirebaseOptionsResponse response =
        expectDecoded<FirebaseOptionsResponse>(makeArgs(I32{8}, "project", "application", "key", "surplus"));
    EXPECT_EQ(response.firebaseOptions(),
              FirebaseOptions(QStringLiteral("project"), QStringLiteral("application"), QStringLiteral("key")));
    // The list carries no error, so a decoded response always reports the default one, which means
    // success.
    EXPECT_EQ(response.error(), ResponseError());
    // Encoding again yields the id and three strings; the surplus element is not kept.
    EXPECT_EQ(response.toArgs().size(), 4);
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
}

// Bytes that are not a list do not cause the whole request to be refused. It still decodes, with
// default options in place of the unreadable ones, so the sender's choice is lost but the request
// id is not.
TEST(PushNotificationsMessagesTest, UnreadableOptionsGiveTheDefaults)
{
    LogCapture log;
    const SetUserPushNotificationOptionsRequest request =
        expectDecoded<SetUserPushNotificationOptionsRequest>(makeArgs(I32{1}, QByteArray("\xff\x01not a list")));
    EXPECT_EQ(request.userPushNotificationOptions(), UserPushNotificationOptions());
    // The record logs its own refusal; the message itself is no failure.
    EXPECT_EQ(log.criticalCount(), 1) << log.text().toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Wrong args:")));
}

// Pins the encoding itself, which a round trip cannot do: an encoder and decoder changed in the
// same way would still agree with each other. Lengths and integers are little-endian, and fromHex
// skips the spaces between elements. In the first case the nested options take 8 bytes, 2 for the
// flag and 6 for the one-status list, hence the length 08000000.
TEST(PushNotificationsMessagesTest, WireBytes)
{
    EXPECT_EQ(SetUserPushNotificationOptionsRequest(
                  4294967295u, UserPushNotificationOptions(false, FlatSet<PresenceStatus>({PresenceStatus::Available})))
                  .toArgs()
                  .toByteArray(),
              QByteArray::fromHex("06ffffffff 1808000000 0100 0c0100000002"));
    // The Firebase strings travel as three elements; the response has no error slot, the event no request id.
    const FirebaseOptions options(QStringLiteral("p"), QStringLiteral("a"), QStringLiteral("k"));
    EXPECT_EQ(FirebaseOptionsResponse(1, options).toArgs().toByteArray(),
              QByteArray::fromHex("0601000000 1a0100000070 1a0100000061 1a010000006b"));
    EXPECT_EQ(FirebaseOptionsChangedEvent(options).toArgs().toByteArray(),
              QByteArray::fromHex("1a0100000070 1a0100000061 1a010000006b"));
    // Success is written as an error element of length 0, not left out.
    EXPECT_EQ(SetClientDeviceTokenResponse(2, ResponseError()).toArgs().toByteArray(),
              QByteArray::fromHex("0602000000 1800000000"));
}

// Key, token and API key appear in debug texts only by their length, so that the texts can be
// logged. The exact comparison also fixes which messages print "Null" and which print their
// fields.
TEST(PushNotificationsMessagesTest, DebugTextsHoldNoSecret)
{
    // Holds finished strings rather than messages, so messages of unrelated classes fit in one
    // table.
    struct TextCase {
        QString text;
        QString expected;
    };
    const TextCase cases[] = {
        {SetPushNotificationEncryptionKeyRequest(1, kKey).toString(),
         QStringLiteral("SetPushNotificationEncryptionKeyRequest[requestId()=1, m_encryptionKey.size()=32]")},
        {SetClientDeviceTokenRequest(2, QStringLiteral("f3K9:APA91b-token")).toString(),
         QStringLiteral("SetClientDeviceTokenRequest[requestId()=2, m_clientDeviceToken.length()=17]")},
        {FirebaseOptionsResponse(3, kFirebase).toString(),
         QStringLiteral("FirebaseOptionsResponse[m_requestId=3, m_error=ResponseError[m_errorCode=0, m_errorText=], "
                        "m_firebaseOptions=FirebaseOptions[m_projectId=tesmar-push, "
                        "m_applicationId=1:4711:android:0a1b, m_apiKey.size()=18]]")},
        {FirebaseOptionsChangedEvent(FirebaseOptions()).toString(),
         QStringLiteral("FirebaseOptionsChangedEvent[m_firebaseOptions=FirebaseOptions[m_projectId=, "
                        "m_applicationId=, m_apiKey.size()=0]]")},
        {FirebaseOptionsChangedEvent().toString(), QStringLiteral("FirebaseOptionsChangedEvent[Null]")},
        {FirebaseOptionsRequest(4).toString(), QStringLiteral("FirebaseOptionsRequest[requestId()=4]")},
        // No null flag: the null request shows its id 0 and the default options.
        {SetUserPushNotificationOptionsRequest().toString(),
         QStringLiteral("SetUserPushNotificationOptionsRequest[requestId()=0, m_userPushNotificationOptions=")
             + kDefaultOptionsText + QStringLiteral("]")},
        {SetPushNotificationEncryptionKeyResponse(5, ResponseError(QStringLiteral("Refused."))).toString(),
         QStringLiteral("SetPushNotificationEncryptionKeyResponse[m_requestId=5, m_error=ResponseError[m_errorCode=1, "
                        "m_errorText=Refused.]]")},
        {SetClientDeviceTokenResponse().toString(), QStringLiteral("SetClientDeviceTokenResponse[Null]")},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(c.text, c.expected);
    // The table shows the event only with empty options, so this looks for a filled-in API key in
    // the event's own text.
    EXPECT_FALSE(FirebaseOptionsChangedEvent(kFirebase).toString().contains(kFirebase.apiKey()));
}

// The factory picks the response class from the request and copies its id, here 9, so that the
// client can match the refusal to what it sent. A request without such a response gives an empty
// result, which callers must test before use.
TEST(PushNotificationsMessagesTest, ErrorFormOfARefusedKey)
{
    const ResponseError error(QStringLiteral("Refused."));
    const auto response = Response::createErrorResponse(SetPushNotificationEncryptionKeyRequest(9, kKey), error);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->type(), NetworkMessageType::SetPushNotificationEncryptionKeyResponse);
    EXPECT_EQ(response->requestId(), 9u);
    EXPECT_EQ(response->error(), error);
    // The other requests of the group are answered by ServerErrorEvent when refused.
    EXPECT_FALSE(Response::createErrorResponse(SetClientDeviceTokenRequest(1, QStringLiteral("t")), error));
    EXPECT_FALSE(Response::createErrorResponse(FirebaseOptionsRequest(1), error));
}

} // namespace
