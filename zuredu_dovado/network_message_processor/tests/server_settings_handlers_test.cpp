/*
 * Drives the handlers that read and write the server's directory, mail and push settings, and the
 * one that sends test pushes, as the logged-in user m_root. The first test changes settings by
 * request and then looks into the property engine, since the answers come back with the secrets
 * blanked and so cannot show what is stored. The second test gives the server a push sender that
 * only records, and counts the recipients for each kind of target. Requests within a test build on
 * the settings, sessions and recorded pushes left by the ones before, so their order matters.
 */
#include "user_handler_fixture.h"

#include "directory_server_options_request.h"
#include "directory_server_options_response.h"
#include "push_notification_sender.h"
#include "server_property_engine.h"
#include "server_push_notification_options_request.h"
#include "server_push_notification_options_response.h"
#include "set_directory_server_options_request.h"
#include "set_server_push_notification_options_request.h"
#include "set_smtp_server_options_request.h"
#include "smtp_server_options_request.h"
#include "smtp_server_options_response.h"
#include "test_push_notification_request.h"

using namespace client_server_protocol;

namespace {

// Records the recipients of test pushes in place of sending them. The other three overrides are
// empty, so a text message, nudge or call push would leave nothing in the list and could not
// disturb the counts.
class RecordingPushNotificationSender : public PushNotificationSender
{
public:
    RecordingPushNotificationSender() : PushNotificationSender(nullptr) {}
    void sendTextMessagePushNotification(const TextMessage &, const PushNotificationRecipient &) override {}
    void sendNudgePushNotification(qint64, qint64, const PushNotificationRecipient &) override {}
    void sendVoIPPushNotification(qint64, qint64, const PushNotificationRecipient &) override {}
    void sendTestPushNotification(const PushNotificationRecipient &recipient) override
    {
        m_testPushes.append(recipient);
    }

    // One entry per push in the order sent, so a recipient pushed twice would count twice. The
    // test empties the list between requests to count each request alone.
    QList<PushNotificationRecipient> m_testPushes;
};

using ServerSettingsHandlersTest = UserHandlerFixture;

// Only the DN and the password vary; everything else is fixed, so a difference seen after a
// request comes from these two.
DirectoryServerOptions directoryOptions(const QString &adminDn, const QString &adminPassword)
{
    return DirectoryServerOptions(true, HostPort(QStringLiteral("ldap.x.test"), 636), true, adminDn, adminPassword,
                                  QStringLiteral("ou=people"), QStringLiteral("uid"), false, 0, DirectoryFieldMapping());
}

// Host and password vary. The host shows that new options were taken even when the password is
// expected to stay, and the fixed user name is what the read request is checked against.
SmtpServerOptions smtpOptions(const QString &host, const QString &password)
{
    return SmtpServerOptions(host, 587, QStringLiteral("mailer"), password, QStringLiteral("noreply@x.test"),
                             QStringLiteral("Tesmar"), false, false);
}

TEST_F(ServerSettingsHandlersTest, SecretsAreAnsweredEmptyAndKeptUnlessReplaced)
{
    const LoggedInClient root = loggedInClient(m_root);
    ServerPropertyEngine *properties = engine()->serverPropertyEngine();
    // Raised before each use, so the first request carries 11 and no two requests of this test
    // share an id.
    quint32 requestId = 10;

    // An ASSERT inside the lambda leaves only the lambda, so after a missing response the test
    // itself goes on with the next step. The lambda must return nothing for ASSERT to compile.
    const auto setDirectory = [&](const DirectoryServerOptions &options, bool changePassword) {
        const auto response =
            call<SetDirectoryServerOptionsResponse>(root, SetDirectoryServerOptionsRequest(++requestId, options, changePassword));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->error().errorCode(), 0);
    };
    setDirectory(directoryOptions(QStringLiteral("cn=a"), QStringLiteral("secret")), true);
    // With the flag false the empty password is ignored: the DN moves from cn=a to cn=b while
    // "secret" stays. A client can thus send back options it has read with a blank password.
    setDirectory(directoryOptions(QStringLiteral("cn=b"), QString()), false);
    EXPECT_EQ(properties->directoryServerOptions().adminDn(), QStringLiteral("cn=b"));
    EXPECT_EQ(properties->directoryServerOptions().adminPassword(), QStringLiteral("secret"));
    const auto directory = call<DirectoryServerOptionsResponse>(root, DirectoryServerOptionsRequest(++requestId));
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(directory->directoryServerOptions().adminDn(), QStringLiteral("cn=b"));
    EXPECT_TRUE(directory->directoryServerOptions().adminPassword().isEmpty());
    // With the flag true the same empty password counts as a real value and clears the stored one.
    setDirectory(directoryOptions(QStringLiteral("cn=b"), QString()), true);
    EXPECT_TRUE(properties->directoryServerOptions().adminPassword().isEmpty());

    // Mail options are sent without a change flag, so an empty password itself means "keep". The
    // rows build on each other: pw1 is stored, then the host becomes b.x.test while pw1 stays,
    // then pw2 replaces it.
    for (const auto &[options, stored] : {std::pair(smtpOptions(QStringLiteral("a.x.test"), QStringLiteral("pw1")), QStringLiteral("pw1")),
                                          std::pair(smtpOptions(QStringLiteral("b.x.test"), QString()), QStringLiteral("pw1")),
                                          std::pair(smtpOptions(QStringLiteral("b.x.test"), QStringLiteral("pw2")), QStringLiteral("pw2"))}) {
        const auto set = call<SetSmtpServerOptionsResponse>(root, SetSmtpServerOptionsRequest(++requestId, options));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(properties->smtpServerOptions().smtpServerHost(), options.smtpServerHost());
        EXPECT_EQ(properties->smtpServerOptions().password(), stored);
    }
    // The store holds pw2 by now, so an empty password in the answer is the handler's blanking and
    // not a missing value.
    const auto smtp = call<SmtpServerOptionsResponse>(root, SmtpServerOptionsRequest(++requestId));
    ASSERT_NE(smtp, nullptr);
    EXPECT_EQ(smtp->smtpServerOptions().userName(), QStringLiteral("mailer"));
    EXPECT_TRUE(smtp->smtpServerOptions().password().isEmpty());

    // The key is put straight into the property engine, so the test starts from a known stored key
    // without relying on the set request it checks further down.
    ServerPushNotificationOptions push;
    ServerPushNotificationOptions::replaceCustomAndroidPrivateKey(QStringLiteral("-----KEY-----"), &push);
    properties->setServerPushNotificationOptions(push);
    const auto read = call<ServerPushNotificationOptionsResponse>(root, ServerPushNotificationOptionsRequest(++requestId));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->serverPushNotificationOptions().customPushOptionsForAndroid().privateKey().isEmpty());
    // Stored back as read: the key stays.
    ASSERT_NE(call<SetServerPushNotificationOptionsResponse>(
                  root, SetServerPushNotificationOptionsRequest(++requestId, read->serverPushNotificationOptions())),
              nullptr);
    // Looked up in the engine, because a read request would answer an empty key whether or not it
    // was kept.
    EXPECT_EQ(properties->serverPushNotificationOptions().customPushOptionsForAndroid().privateKey(),
              QStringLiteral("-----KEY-----"));
}

TEST_F(ServerSettingsHandlersTest, TestPushesGoToTheRequestersOrEverySession)
{
    // The pointer is kept here to read the recorded list after the server has been given the
    // sender.
    auto *sender = new RecordingPushNotificationSender;
    server()->setPushNotificationSender(sender);
    const LoggedInClient root = loggedInClient(m_root);
    createSession(m_root, ClientType::Android, QStringLiteral("root-phone"));
    createSession(m_ann, ClientType::iOS, QStringLiteral("ann-phone"));

    // Two pushes are expected: one for the session of the logged-in client and one for root-phone.
    // Ann's phone must not be among them.
    const auto own = call<TestPushNotificationResponse>(root, TestPushNotificationRequest(20, TestPushNotificationRequest::SenderOnly));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->error().errorCode(), 0);
    ASSERT_EQ(sender->m_testPushes.size(), 2);
    for (const PushNotificationRecipient &recipient : sender->m_testPushes)
        EXPECT_EQ(recipient.recipientUserId(), m_root);

    sender->m_testPushes.clear();
    // The same two sessions of the requester and ann-phone make three.
    const auto all = call<TestPushNotificationResponse>(root, TestPushNotificationRequest(21, TestPushNotificationRequest::AllUsers));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(sender->m_testPushes.size(), 3);

    // A session that is ending is pushed nothing.
    sender->m_testPushes.clear();
    // This would be the fourth session, and ann's second. The count staying at 3 shows that the
    // mark keeps it out.
    createSession(m_ann, ClientType::Android, QStringLiteral("ann-ending-phone"))->markEnding();
    ASSERT_NE(call<TestPushNotificationResponse>(root, TestPushNotificationRequest(23, TestPushNotificationRequest::AllUsers)),
              nullptr);
    EXPECT_EQ(sender->m_testPushes.size(), 3);

    // A target without a name, as only a caller inside the server can build it.
    sender->m_testPushes.clear();
    // The target 7 is refused with error 1, and the empty list shows that the handler does not
    // fall back to the sender or to all users.
    const auto unknown = answer<TestPushNotificationResponse>(root, TestPushNotificationRequest(22, 7));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->error().errorCode(), 1);
    EXPECT_TRUE(sender->m_testPushes.isEmpty());
}

} // namespace
