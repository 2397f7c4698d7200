// End to end: accounts. A person without an account registers through a connection that never logged in, with the
// code the server mailed to a real SMTP server, and then logs in; the administrator's SMTP settings take effect at
// once, their password never leaves the server and stays when they are stored again without one, and the test mail
// arrives. The administrator creates accounts under names unique in any letter case, a user
// changes the password only with the current one, and a suspended user is logged out and cannot log in. Profiles
// come back from a lookup as they were made.
#include "e2e_fixture.h"
#include "e2e_mail_server.h"

#include "check_email_address_verification_code_request.h"
#include "check_email_address_verification_code_response.h"
#include "create_user_request.h"
#include "create_user_response.h"
#include "is_user_name_available_request.h"
#include "is_user_name_available_response.h"
#include "send_email_address_verification_code_request.h"
#include "send_email_address_verification_code_response.h"
#include "send_test_email_request.h"
#include "send_test_email_response.h"
#include "set_smtp_server_options_request.h"
#include "set_user_password_request.h"
#include "set_user_password_response.h"
#include "set_user_self_registration_options_request.h"
#include "set_user_status_request.h"
#include "smtp_server_options.h"
#include "smtp_server_options_changed_event.h"
#include "smtp_server_options_request.h"
#include "smtp_server_options_response.h"
#include "test_timing.h"
#include "user_self_registration_options.h"
#include "user_self_registration_request.h"
#include "user_self_registration_requirements_request.h"
#include "user_self_registration_requirements_response.h"
#include "user_self_registration_response.h"
#include "users_by_user_ids_request.h"
#include "users_by_user_ids_response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <utility>

using namespace client_server_protocol;

namespace {

// The administrator, logged in.
class E2eAccountsTest : public E2eFixture
{
protected:
    // Runs before each test, so every test has an administrator's connection of its own.
    void SetUp() override
    {
        E2eFixture::SetUp();
        // A fatal assertion inside the base SetUp() leaves only that function. Without this check
        // the login below would be tried on a fixture that is not ready, and its errors would hide
        // the first one.
        if (HasFatalFailure())
            return;
        m_admin = loginAs(QStringLiteral("admin"));
    }

    // Stores settings through the administrator's client; fails the test when they are not taken.
    template <class ResponseType>
    void store(const Request &request)
    {
        // The response type has to be named by the caller, since it cannot be deduced from the
        // request. The request goes out through m_admin, so its id has to come from
        // m_admin->nextRequestId(). A missing answer ends store() but not the test that called it.
        const auto answer = m_admin->call<ResponseType>(request);
        ASSERT_TRUE(answer) << request.toString().toStdString();
        EXPECT_EQ(answer->error().errorCode(), 0) << answer->toString().toStdString();
    }

    // Logs in over a connection made for this one call, so clients the test already holds keep
    // their sessions and the result depends on nothing but the name and the password.
    static LoginResponseStatus loginStatus(const QString &userName, const QString &password)
    {
        return connectClient()->login(userName, password).status();
    }

    std::unique_ptr<E2eClient> m_admin;
};

// The steps build on each other: the refusals come first, while self-registration is off; then the
// mail settings, without which no code could be sent; then the code, the wrong uses of it, and
// last the right one. Moving the right use forward would break the others, because carol's name is
// taken from then on.
TEST_F(E2eAccountsTest, APersonRegistersWithTheMailedCodeAndLogsIn)
{
    // Given both to the sink and to the server's settings; the two have to agree for mail to get
    // through.
    const QString sinkPassword = QStringLiteral("sink-Secret");
    E2eMailServer sink(
        QStringLiteral("smtp_sink.py"),
        {QStringLiteral("--user"), QStringLiteral("mailer"), QStringLiteral("--password"), sinkPassword});
    // The port is known only once the sink runs, and the settings below are built from it, so
    // there is no point in going on without one.
    ASSERT_NE(sink.port(), 0) << "the mail sink did not start: " << sink.errors();
    const QString carol = QStringLiteral("carol");
    const QString carolsAddress = QStringLiteral("carol@example.test");
    const auto guest = connectClient();

    // These traces stay in force to the end of the test, so a late failure lists every step
    // reached so far. The one entered last names the step that failed.
    SCOPED_TRACE("while self-registration is off, a stranger learns nothing and gets no mail");
    const auto off = guest->call<UserSelfRegistrationRequirementsResponse>(
        UserSelfRegistrationRequirementsRequest(guest->nextRequestId()));
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->isUserSelfRegistrationEnabled());
    const auto probe =
        guest->call<IsUserNameAvailableResponse>(IsUserNameAvailableRequest(guest->nextRequestId(), carol));
    ASSERT_TRUE(probe);
    // The name carol is free, and the same question is answered with true once self-registration
    // is on. While it is off the answer is no for a free name too, so a stranger cannot find out
    // which accounts exist.
    EXPECT_FALSE(probe->isUserNameAvailable());
    const auto refusedCode = guest->call<SendEmailAddressVerificationCodeResponse>(
        SendEmailAddressVerificationCodeRequest(guest->nextRequestId(), carol, carolsAddress));
    ASSERT_TRUE(refusedCode);
    EXPECT_EQ(refusedCode->sendEmailAddressVerificationCodeError(),
              SendEmailAddressVerificationCodeError::UserSelfRegistrationDisabled);

    SCOPED_TRACE("the administrator points the server at the mail sink and turns self-registration on");
    // Only the password and the sender's name can vary, so the two times the settings are stored
    // differ in nothing else. The sender's name serves as the mark that tells the second set from
    // the first.
    const auto smtpOptions = [&](const QString &password, const QString &senderName) {
        return SmtpServerOptions(QStringLiteral("127.0.0.1"), sink.port(), QStringLiteral("mailer"), password,
                                 QStringLiteral("server@tesmar.test"), senderName, false, true);
    };
    store<SetSmtpServerOptionsResponse>(
        SetSmtpServerOptionsRequest(m_admin->nextRequestId(), smtpOptions(sinkPassword, QStringLiteral("Tesmar"))));
    // The password stays on the server: blank when read back or announced, kept when stored again without one.
    const auto stored = m_admin->call<SmtpServerOptionsResponse>(SmtpServerOptionsRequest(m_admin->nextRequestId()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->smtpServerOptions().userName(), QStringLiteral("mailer"));
    EXPECT_TRUE(stored->smtpServerOptions().password().isEmpty()) << "the SMTP password left the server";
    ASSERT_TRUE(m_admin->waitForEvent<SmtpServerOptionsChangedEvent>()) << m_admin->describeReceived();
    // An empty password means "keep the one you have". That it was kept shows further down, where
    // the test mail still has to reach the sink that was started with sinkPassword.
    store<SetSmtpServerOptionsResponse>(
        SetSmtpServerOptionsRequest(m_admin->nextRequestId(), smtpOptions(QString(), QStringLiteral("Tesmar Mail"))));
    // The condition singles out the announcement of the second set; the first one, with the sender
    // "Tesmar", came in before and would not prove anything about this change.
    ASSERT_TRUE(m_admin->waitForEvent<SmtpServerOptionsChangedEvent>([](const SmtpServerOptionsChangedEvent &event) {
        return event.smtpServerOptions().senderDisplayName() == QStringLiteral("Tesmar Mail");
    })) << m_admin->describeReceived();
    // Both announcements have been waited for by now, so the loop checks the one for settings
    // stored with a password as well as the one for settings stored without.
    for (const auto &event : m_admin->received<SmtpServerOptionsChangedEvent>())
        EXPECT_TRUE(event->smtpServerOptions().password().isEmpty()) << "the SMTP password left the server";
    // The guest reads both flags back below, as self-registration enabled and mail verification
    // required.
    store<SetUserSelfRegistrationOptionsResponse>(
        SetUserSelfRegistrationOptionsRequest(m_admin->nextRequestId(), UserSelfRegistrationOptions(true, true)));
    // An address of its own keeps this mail out of the count of mails to carol.
    const QString adminsAddress = QStringLiteral("postmaster@example.test");
    const auto testMail =
        m_admin->call<SendTestEmailResponse>(SendTestEmailRequest(m_admin->nextRequestId(), adminsAddress));
    ASSERT_TRUE(testMail);
    EXPECT_TRUE(testMail->errorText().isEmpty()) << testMail->errorText().toStdString();
    // Fatal, because the next line takes the first mail of the list and an empty list has none.
    ASSERT_EQ(sink.mailsTo(adminsAddress).size(), 1) << sink.errors();
    const QJsonObject mail = sink.mailsTo(adminsAddress).first();
    EXPECT_EQ(mail.value(QStringLiteral("subject")).toString(), QStringLiteral("Test Email from Tesmar server"));
    // "from" is a list of senders, each a list that begins with the display name. at(0) on an
    // empty array gives an undefined value, so a mail without a sender fails the comparison and
    // does not crash. The name expected is that of the second set, which shows that new settings
    // are used at once.
    EXPECT_EQ(mail.value(QStringLiteral("from")).toArray().at(0).toArray().at(0).toString(),
              QStringLiteral("Tesmar Mail"));

    const auto on = guest->call<UserSelfRegistrationRequirementsResponse>(
        UserSelfRegistrationRequirementsRequest(guest->nextRequestId()));
    ASSERT_TRUE(on);
    EXPECT_TRUE(on->isUserSelfRegistrationEnabled());
    EXPECT_TRUE(on->isEmailVerificationRequired());
    // "BOB" has to be refused because of the existing account bob, whatever the letter case. The
    // question is asked over the same guest connection as before, so the new options reach
    // connections that were already open.
    for (const auto &[name, available] : {std::pair{carol, true}, std::pair{QStringLiteral("BOB"), false}}) {
        const auto answer =
            guest->call<IsUserNameAvailableResponse>(IsUserNameAvailableRequest(guest->nextRequestId(), name));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->isUserNameAvailable(), available) << name.toStdString();
    }
    // Sent to carol's address on purpose: a code mailed in spite of the refusal would make two
    // mails there, and the count below would fail.
    const auto takenName = guest->call<SendEmailAddressVerificationCodeResponse>(
        SendEmailAddressVerificationCodeRequest(guest->nextRequestId(), QStringLiteral("Bob"), carolsAddress));
    ASSERT_TRUE(takenName);
    EXPECT_EQ(takenName->sendEmailAddressVerificationCodeError(),
              SendEmailAddressVerificationCodeError::UsernameIsAlreadyInUse);

    SCOPED_TRACE("the code comes by mail");
    const auto sent = guest->call<SendEmailAddressVerificationCodeResponse>(
        SendEmailAddressVerificationCodeRequest(guest->nextRequestId(), carol, carolsAddress));
    ASSERT_TRUE(sent);
    // Fatal, since everything from here on needs the mailed code.
    ASSERT_EQ(sent->sendEmailAddressVerificationCodeError(), SendEmailAddressVerificationCodeError::NoError)
        << sent->toString().toStdString();
    const QList<QJsonObject> codeMails = sink.mailsTo(carolsAddress);
    ASSERT_EQ(codeMails.size(), 1);
    // Exactly 16 lowercase hexadecimal digits. The \b at the end refuses a longer run: with 17
    // digits there is no word boundary after the 16th, so the test fails and does not go on with a
    // code cut short.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("code is: ([0-9a-f]{16})\\b"))
                                              .match(codeMails.first().value(QStringLiteral("text")).toString());
    ASSERT_TRUE(match.hasMatch()) << QJsonDocument(codeMails.first()).toJson().toStdString();
    const QString code = match.captured(1);

    SCOPED_TRACE("the code counts only for its name and address");
    QString wrongCode = code;
    // The first digit becomes 0, or 1 if it was 0: "3f..." turns into "0f...", "0f..." into
    // "1f...". The result is sure to differ and still has the form of a code, so it has to be
    // refused for its value and not for its shape.
    wrongCode[0] = wrongCode[0] == u'0' ? u'1' : u'0';
    // Each row changes one of the three values that belong together and keeps the other two right,
    // so a refusal can only come from the changed one.
    const struct {
        const char *label;
        QString userName;
        QString emailAddress;
        QString code;
    } mismatches[] = {
        {"another code", carol, carolsAddress, wrongCode},
        {"another address", carol, QStringLiteral("mallory@example.test"), code},
        {"another name", QStringLiteral("mallory"), carolsAddress, code},
    };
    for (const auto &c : mismatches) {
        SCOPED_TRACE(c.label);
        const auto checked = guest->call<CheckEmailAddressVerificationCodeResponse>(
            CheckEmailAddressVerificationCodeRequest(guest->nextRequestId(), c.userName, c.emailAddress, c.code));
        ASSERT_TRUE(checked);
        EXPECT_FALSE(checked->isVerificationCodeValid());
        // Registration is tried although the check has just said no: the server has to verify the
        // code again here and must not rely on the client having asked first.
        const auto registered = guest->call<UserSelfRegistrationResponse>(UserSelfRegistrationRequest(
            guest->nextRequestId(), c.userName, QStringLiteral("carols-Secret"), c.emailAddress, c.code));
        ASSERT_TRUE(registered);
        EXPECT_EQ(registered->userSelfRegistrationError(), UserSelfRegistrationError::EmailAddressVerificationFailed);
    }

    SCOPED_TRACE("the right code registers carol once, and she logs in");
    // The three rows above made six refused requests, four of them with the right code under a
    // wrong name or address. The code has to survive them, and this check as well, since the
    // registration below uses it again.
    const auto checked = guest->call<CheckEmailAddressVerificationCodeResponse>(
        CheckEmailAddressVerificationCodeRequest(guest->nextRequestId(), carol, carolsAddress, code));
    ASSERT_TRUE(checked);
    EXPECT_TRUE(checked->isVerificationCodeValid());
    // The same request is sent twice. The first makes the account; the second has to fail on the
    // name, so a code cannot make a second account for carol.
    for (const auto expected : {UserSelfRegistrationError::NoError, UserSelfRegistrationError::InvalidUserName}) {
        const auto registered = guest->call<UserSelfRegistrationResponse>(UserSelfRegistrationRequest(
            guest->nextRequestId(), carol, QStringLiteral("carols-Secret"), carolsAddress, code));
        ASSERT_TRUE(registered);
        EXPECT_EQ(registered->userSelfRegistrationError(), UserSelfRegistrationError(expected));
    }
    // A new connection, so the login rests on the stored account and not on anything the guest's
    // connection went through.
    const auto carolsClient = connectClient();
    EXPECT_EQ(carolsClient->login(carol, QStringLiteral("carols-Secret")).status(), LoginResponseStatus::Success);
    EXPECT_GT(carolsClient->userId(), 0);
}

// Each profile field travels inside the user's record, and the users inside one list: a lookup gives every field
// back as it was stored, texts beyond ASCII and empty lists included.
TEST_F(E2eAccountsTest, ALookupGivesTheProfilesBackAsTheyWereMade)
{
    // Values that are easily lost on the way: letters beyond ASCII, an "&", a line break inside an
    // address, and an empty second phone number, which has to come back as an entry of its own and
    // not shorten the list to one.
    UserProperties full;
    full.setTitle(QStringLiteral("Dr."));
    full.setFirstName(QStringLiteral("Zo\u00eb"));
    full.setLastName(QStringLiteral("M\u00fcller-\u6771"));
    full.setNickname(QStringLiteral("z"));
    full.setDateOfBirth(QDate(1990, 2, 28));
    full.setJobTitle(QStringLiteral("Engineer"));
    full.setJobDepartment(QStringLiteral("R&D"));
    full.setPhoneNumbers({QStringLiteral("+49 30 1234"), QString()});
    full.setEmailAddresses({QStringLiteral("zoe@example.org"), QStringLiteral("z@example.com")});
    full.setPostalAddresses({QStringLiteral("Hauptstra\u00dfe 1\n10115 Berlin")});
    // The counterpart of the full profile: with only a first name set, the other fields have to
    // come back empty and not take over values from the user next to it in the list.
    UserProperties sparse;
    sparse.setFirstName(QStringLiteral("Ugo"));
    const QList<std::pair<QString, UserProperties>> accounts{{QStringLiteral("zoe"), full},
                                                             {QStringLiteral("ugo"), sparse}};
    // The server chooses the ids, so each profile is kept under the id from its answer. The users
    // found can then be matched in whatever order they come.
    QMap<qint64, UserProperties> made;
    for (const auto &[name, properties] : accounts) {
        const auto created = m_admin->call<CreateUserResponse>(
            CreateUserRequest(m_admin->nextRequestId(), name, QStringLiteral("a-Secret-1"), properties));
        ASSERT_TRUE(created);
        ASSERT_EQ(created->error().errorCode(), 0) << created->error().errorText().toStdString();
        made.insert(created->createdUser().userId(), properties);
    }

    // The lookup is made by ugo, an ordinary user, so it also covers what one user gets to see of
    // another.
    const auto client = connectClient();
    ASSERT_EQ(client->login(QStringLiteral("ugo"), QStringLiteral("a-Secret-1")).status(), LoginResponseStatus::Success);
    const auto found = client->call<UsersByUserIdsResponse>(
        UsersByUserIdsRequest(client->nextRequestId(), FlatSet<qint64>(made.keys())));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->users().users().size(), 2);
    for (const User &user : found->users().users()) {
        SCOPED_TRACE(user.userName().toStdString());
        // For an id that was not asked for, value() gives an empty profile. That equals neither of
        // the two made here, as both have a first name, so a wrong user fails the comparison too.
        EXPECT_EQ(user.properties(), made.value(user.userId()));
        // The record has a field for the password hash, and it has to be blank in what other users
        // receive.
        EXPECT_TRUE(user.passwordHash().isEmpty());
    }
}

TEST_F(E2eAccountsTest, AnAccountIsCreatedGetsANewPasswordAndIsSuspended)
{
    const QString erin = QStringLiteral("Erin");
    const QString firstPassword = QStringLiteral("erins-First");
    const QString newPassword = QStringLiteral("erins-Second");
    const auto created = m_admin->call<CreateUserResponse>(
        CreateUserRequest(m_admin->nextRequestId(), erin, firstPassword, UserProperties()));
    ASSERT_TRUE(created);
    ASSERT_EQ(created->error().errorCode(), 0) << created->error().errorText().toStdString();
    // The name keeps the letter case it was given, although case does not count when names are
    // compared.
    EXPECT_EQ(created->createdUser().userName(), erin);
    EXPECT_TRUE(created->createdUser().passwordHash().isEmpty()) << "the stored password left the server";
    const qint64 erinsId = created->createdUser().userId();

    SCOPED_TRACE("the name in other letter case is taken");
    // "eRIN" differs from "Erin" in the case of every letter, so only a comparison that ignores
    // case finds it taken.
    const auto twin = m_admin->call<CreateUserResponse>(
        CreateUserRequest(m_admin->nextRequestId(), QStringLiteral("eRIN"), firstPassword, UserProperties()));
    ASSERT_TRUE(twin);
    EXPECT_TRUE(twin->error().errorText().contains(QStringLiteral("already taken"))) << twin->toString().toStdString();

    SCOPED_TRACE("erin changes her password only with the current one");
    // Not const, because a new connection takes its place after the change of password.
    auto erinsClient = connectClient();
    ASSERT_EQ(erinsClient->login(erin, firstPassword).status(), LoginResponseStatus::Success);
    EXPECT_EQ(erinsClient->userId(), erinsId);
    // Erin is logged in and changes her own account, so the wrong current password is the one
    // thing that can make this fail. The same request with the right one succeeds below.
    const auto guessed = erinsClient->call<SetUserPasswordResponse>(
        SetUserPasswordRequest(erinsClient->nextRequestId(), erinsId, QStringLiteral("not-hers"), newPassword));
    ASSERT_TRUE(guessed);
    EXPECT_NE(guessed->error().errorText(), QString()) << "a password changed without the current one";
    const auto changed = erinsClient->call<SetUserPasswordResponse>(
        SetUserPasswordRequest(erinsClient->nextRequestId(), erinsId, firstPassword, newPassword));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->error().errorCode(), 0) << changed->error().errorText().toStdString();
    // The one failed login of the suite.
    EXPECT_EQ(loginStatus(erin, firstPassword), LoginResponseStatus::InvalidPasswordError);
    // From here on erinsClient is a session opened with the new password. It is the one that has
    // to end when she is suspended.
    erinsClient = connectClient();
    ASSERT_EQ(erinsClient->login(erin, newPassword).status(), LoginResponseStatus::Success);

    SCOPED_TRACE("suspended: her session ends and she cannot log in");
    const auto suspended = m_admin->call<SetUserStatusResponse>(
        SetUserStatusRequest(m_admin->nextRequestId(), erinsId, UserStatus(UserStatus::Suspended)));
    ASSERT_TRUE(suspended);
    ASSERT_EQ(suspended->error().errorCode(), 0) << suspended->error().errorText().toStdString();
    // Waited for and not checked at once: the answer reaches the administrator over one connection
    // and erin's is closed on another, so either can come first.
    EXPECT_TRUE(E2eClient::waitFor([&] { return !erinsClient->isConnected(); }))
        << "the suspended user's connection stayed open";
    // The password is right, so the refusal has to give the state of the account as its reason and
    // not the password.
    EXPECT_EQ(loginStatus(erin, newPassword), LoginResponseStatus::AccountIsNotActiveError);
    // A control: bob still gets in, so the refusal before it comes from erin's suspension and not
    // from a server that turns everyone away.
    EXPECT_EQ(loginStatus(QStringLiteral("bob"), password(QStringLiteral("bob"))), LoginResponseStatus::Success);
}

} // namespace
