/*
 * Tests how people create their own accounts before logging in: reading the requirements, asking
 * whether a name is free, proving an e-mail address and registering. Requests go directly to the
 * pre-login handler, with a connection id only where the caller's session matters. Verification
 * codes and mail allowances live in a pool tied to the server, and its clock is replaced by a
 * number the tests move by hand, so expiry and rationing need no waiting. The server settings
 * decide which checks apply, so tests switch them on first where registration is meant to work.
 */
#include "user_handler_fixture.h"

#include "user/email_address_verification_data_pool.h"
#include "user/self_registration_handlers.h"
#include "request_handler_factories.h"

#include "check_email_address_verification_code_request.h"
#include "check_email_address_verification_code_response.h"
#include "is_user_name_available_request.h"
#include "is_user_name_available_response.h"
#include "server_property_engine.h"
#include "user_self_registration_request.h"
#include "user_self_registration_requirements_request.h"
#include "user_self_registration_requirements_response.h"
#include "user_self_registration_response.h"

#include <QRegularExpression>

using namespace client_server_protocol;
using network_message_processor_impl::EmailAddressVerificationDataPool;

namespace {

// Wraps each pre-login request in a helper that returns only the value a test cares about. A
// helper that gets no answer records a failure and returns a negative result, so the test can go
// on without dereferencing null.
class UserSelfRegistrationTest : public UserHandlerFixture
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, because the pool is looked up by the server it creates.
        UserHandlerFixture::SetUp();
        m_pool = EmailAddressVerificationDataPool::instance(server());
        // The clock reads m_now through this fixture, so changing that member moves time for the
        // pool at once.
        m_pool->setClockForTest([this] { return m_now; });
    }

    // Writes the settings straight into the engine, bypassing any request and its rights check.
    void setOptions(bool enabled, bool verification)
    {
        engine()->serverPropertyEngine()->setUserSelfRegistrationOptions(UserSelfRegistrationOptions(enabled, verification));
    }

    // The answer of the handler made before login, on the connection (none: as the web API runs it).
    template <class ResponseType>
    std::shared_ptr<ResponseType> preLogin(const Request &request, const QByteArray &connectionId = QByteArray())
    {
        return answerOf<ResponseType>(
            network_message_processor_impl::createPreLoginRequestHandler(request, server(), connectionId));
    }

    bool isAvailable(const QString &userName, const QByteArray &connectionId = QByteArray())
    {
        const auto response = preLogin<IsUserNameAvailableResponse>(IsUserNameAvailableRequest(1, userName), connectionId);
        EXPECT_NE(response, nullptr);
        // A missing answer counts as "not available"; the expectation above has by then marked the
        // test as failed, so the two cases are not confused.
        return response && response->isUserNameAvailable();
    }

    bool isCodeValid(const QString &userName, const QString &emailAddress, const QString &code)
    {
        const auto response = preLogin<CheckEmailAddressVerificationCodeResponse>(
            CheckEmailAddressVerificationCodeRequest(2, userName, emailAddress, code));
        EXPECT_NE(response, nullptr);
        return response && response->isVerificationCodeValid();
    }

    // Address and code default to empty, which is what a client sends when no verification is
    // required.
    UserSelfRegistrationError registration(const QString &userName, const QString &password,
                                           const QString &emailAddress = QString(), const QString &code = QString())
    {
        const auto response = preLogin<UserSelfRegistrationResponse>(
            UserSelfRegistrationRequest(3, userName, password, emailAddress, code));
        EXPECT_NE(response, nullptr);
        // The fallback is an error that no test expects, so a missing answer cannot pass for a
        // success.
        return response ? response->userSelfRegistrationError() : UserSelfRegistrationError::UnspecifiedError;
    }

    // Set in SetUp and never deleted here; the pool is obtained from its own instance() function.
    EmailAddressVerificationDataPool *m_pool = nullptr;
    // Milliseconds. It stands still unless a test adds to it, so all calls between two additions
    // happen at the same instant.
    qint64 m_now = 1'000'000'000;
};

TEST_F(UserSelfRegistrationTest, RequirementsFollowTheSettings)
{
    // The same server is switched through the combinations, so the answer has to follow the
    // current settings and not those in force at startup.
    for (const auto &[enabled, verification] : {std::pair(false, false), std::pair(true, false), std::pair(true, true)}) {
        setOptions(enabled, verification);
        const auto response =
            preLogin<UserSelfRegistrationRequirementsResponse>(UserSelfRegistrationRequirementsRequest(4));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->isUserSelfRegistrationEnabled(), enabled);
        EXPECT_EQ(response->isEmailVerificationRequired(), verification);
    }
}

// Outside, names are told apart only while people may register; logged-in clients may always ask.
TEST_F(UserSelfRegistrationTest, UserNamesAreToldApartOnlyWhileRegistrationIsOn)
{
    const LoggedInClient root = loggedInClient(m_root);
    const QByteArray rootsConnection = root.connection->id();
    // No option has been set yet, so this also shows that registration is off by default. The name
    // is in fact free, as the next line proves, but an outsider is told otherwise.
    EXPECT_FALSE(isAvailable(QStringLiteral("carol")));
    EXPECT_TRUE(isAvailable(QStringLiteral("carol"), rootsConnection));
    // A connection whose session is ending (its user suspended, say) asks as one outside.
    root.session->markEnding();
    // The connection id is the same as above; only the state of its session has changed the
    // answer.
    EXPECT_FALSE(isAvailable(QStringLiteral("carol"), rootsConnection));
    root.session->unmarkEnding();

    // From here on the questions carry no connection id, so the answers depend on the setting and
    // on the name alone. Taken names are matched regardless of case, and a name with a space or an
    // empty one is never available.
    setOptions(true, false);
    EXPECT_TRUE(isAvailable(QStringLiteral("carol")));
    EXPECT_FALSE(isAvailable(QStringLiteral("ann")));
    EXPECT_FALSE(isAvailable(QStringLiteral("ANN")));
    EXPECT_FALSE(isAvailable(QStringLiteral("car ol")));
    EXPECT_FALSE(isAvailable(QString()));
}

TEST_F(UserSelfRegistrationTest, CodesLiveFiveMinutesAndANewerOneReplacesThem)
{
    const auto first = m_pool->createVerificationData(QStringLiteral("carol"), QStringLiteral("carol@x.test"));
    // Exactly sixteen lowercase hexadecimal digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(first.m_verificationCode).hasMatch());
    // Checking does not use the code up: the same one is asked about again below. It holds only
    // for the exact pair of name and address, and here the name is compared with its case, unlike
    // in the availability test.
    EXPECT_TRUE(isCodeValid(QStringLiteral("carol"), QStringLiteral("carol@x.test"), first.m_verificationCode));
    EXPECT_FALSE(isCodeValid(QStringLiteral("carol"), QStringLiteral("other@x.test"), first.m_verificationCode));
    EXPECT_FALSE(isCodeValid(QStringLiteral("Carol"), QStringLiteral("carol@x.test"), first.m_verificationCode));

    m_now += EmailAddressVerificationDataPool::kLifetimeMsec;
    // The limit is inclusive. At exactly the lifetime the code still works, and one millisecond
    // later it does not.
    EXPECT_TRUE(isCodeValid(QStringLiteral("carol"), QStringLiteral("carol@x.test"), first.m_verificationCode));
    // Expired at the lookup, before any clean-up ran.
    m_now += 1;
    EXPECT_FALSE(isCodeValid(QStringLiteral("carol"), QStringLiteral("carol@x.test"), first.m_verificationCode));
    // The lookup already refuses the expired entry; service() is what takes it out of the pool's
    // memory.
    m_pool->service();
    EXPECT_EQ(m_pool->sizeForTest(), 0);

    // Another name for the same address, or another address for the same name, replaces the code.
    const auto second = m_pool->createVerificationData(QStringLiteral("carol"), QStringLiteral("carol@x.test"));
    // Shares only the address with the code before it, and that is enough to drop the older one.
    // The pool thus holds at most one code per address.
    const auto third = m_pool->createVerificationData(QStringLiteral("dave"), QStringLiteral("carol@x.test"));
    EXPECT_FALSE(isCodeValid(QStringLiteral("carol"), QStringLiteral("carol@x.test"), second.m_verificationCode));
    EXPECT_TRUE(isCodeValid(QStringLiteral("dave"), QStringLiteral("carol@x.test"), third.m_verificationCode));
    // Shares only the name with the third code, which therefore stops working although its address
    // was not used again.
    const auto fourth = m_pool->createVerificationData(QStringLiteral("dave"), QStringLiteral("dave@x.test"));
    EXPECT_FALSE(isCodeValid(QStringLiteral("dave"), QStringLiteral("carol@x.test"), third.m_verificationCode));
    EXPECT_TRUE(isCodeValid(QStringLiteral("dave"), QStringLiteral("dave@x.test"), fourth.m_verificationCode));
}

TEST_F(UserSelfRegistrationTest, MailsToAnAddressAndFromAPeerAreRationed)
{
    const QString address = QStringLiteral("carol@x.test");
    const QString peer = QStringLiteral("192.0.2.1");
    EXPECT_TRUE(m_pool->takeMailAllowance(address, peer));
    // The address differs only in case, so it draws on the same allowance and cannot be used to
    // get round the interval.
    EXPECT_FALSE(m_pool->takeMailAllowance(QStringLiteral("CAROL@x.test"), peer)); // within the minute
    // Starts at 1 because the first mail has already been taken above. Each step waits exactly the
    // minimum interval, which is just enough.
    for (int i = 1; i < EmailAddressVerificationDataPool::kMailsPerAddressPerHour; ++i) {
        m_now += EmailAddressVerificationDataPool::kMinMailIntervalPerAddressMsec;
        EXPECT_TRUE(m_pool->takeMailAllowance(address, peer)) << i;
    }
    // The interval is respected here, so the refusal can come only from the hourly limit for the
    // address.
    m_now += EmailAddressVerificationDataPool::kMinMailIntervalPerAddressMsec;
    EXPECT_FALSE(m_pool->takeMailAllowance(address, peer)); // six in the hour
    // A full hour later the earlier mails no longer count. The mail taken next is the first in the
    // new hour, and it is the reason for the "- 1" in both totals below.
    m_now += 3'600'000;
    EXPECT_TRUE(m_pool->takeMailAllowance(address, peer));

    // One peer, many addresses; then everybody.
    int allowed = 0;
    // Every address is new and the clock stands still, so neither address limit interferes and the
    // peer's own limit is what stops the loop.
    for (int i = 0; i < 100; ++i)
        allowed += m_pool->takeMailAllowance(QStringLiteral("a%1@x.test").arg(i), peer) ? 1 : 0;
    EXPECT_EQ(allowed, EmailAddressVerificationDataPool::kMailsPerPeerPerHour - 1);
    // Now both the peer and the address are new each time, which leaves the limit for the whole
    // server. The counter runs on from the first loop because those mails use up the same total.
    for (int i = 0; i < 100; ++i)
        allowed += m_pool->takeMailAllowance(QStringLiteral("b%1@x.test").arg(i), QStringLiteral("peer%1").arg(i)) ? 1 : 0;
    EXPECT_EQ(allowed, EmailAddressVerificationDataPool::kMailsPerHour - 1);
}

TEST_F(UserSelfRegistrationTest, RegistrationChecksSettingsNameAndPasswordThenCreatesAnActiveUser)
{
    // Registration is off until the next line, and that is reported before the name or the
    // password is looked at.
    EXPECT_EQ(registration(QStringLiteral("carol"), QStringLiteral("pw")), UserSelfRegistrationError::UserSelfRegistrationDisabled);
    setOptions(true, false);
    // A taken name, the same name in other case and a malformed name all give the same error, so
    // the client cannot tell the reasons apart by the code.
    EXPECT_EQ(registration(QStringLiteral("ann"), QStringLiteral("pw")), UserSelfRegistrationError::InvalidUserName);
    EXPECT_EQ(registration(QStringLiteral("Ann"), QStringLiteral("pw")), UserSelfRegistrationError::InvalidUserName);
    EXPECT_EQ(registration(QStringLiteral("car ol"), QStringLiteral("pw")), UserSelfRegistrationError::InvalidUserName);
    EXPECT_EQ(registration(QStringLiteral("carol"), QString()), UserSelfRegistrationError::InvalidPassword);
    // None of the refused attempts may have left a half-made account, or the valid attempt below
    // would find its name taken.
    EXPECT_TRUE(engine()->userEngine()->userByUserName(QStringLiteral("carol")).isNull());

    // Without verification the address is not used.
    EXPECT_EQ(registration(QStringLiteral("carol"), QStringLiteral("pw"), QStringLiteral("carol@x.test")),
              UserSelfRegistrationError::NoError);
    const User carol = engine()->userEngine()->userByUserName(QStringLiteral("carol"));
    ASSERT_FALSE(carol.isNull());
    EXPECT_EQ(carol.status(), UserStatus(UserStatus::Active));
    EXPECT_FALSE(carol.isAdmin());
    // The address was sent but never proved, so it is dropped instead of being stored as if it
    // were confirmed.
    EXPECT_EQ(carol.properties().emailAddress(), QString());
    // Shows that the password given at registration is the one that now works for the account.
    EXPECT_TRUE(hasPassword(carol.userId(), QStringLiteral("pw")));
}

// An account whose row cannot be written is answered as not created, and leaves nothing behind: its name is free
// again for the next try, which succeeds.
TEST_F(UserSelfRegistrationTest, ARegistrationThatCannotBeStoredIsAnsweredAsNotCreatedAndCanBeRepeated)
{
    setOptions(true, false);
    finishTurn();
    // The trigger makes SQLite abort each insert into the user table, so the failure happens at
    // the write itself, after all earlier checks have passed.
    execDirect("CREATE TRIGGER REFUSE_USER BEFORE INSERT ON USER BEGIN SELECT RAISE(ABORT, 'the disk is gone'); END");
    EXPECT_EQ(registration(QStringLiteral("carol"), QStringLiteral("pw")),
              UserSelfRegistrationError::CannotCreateUserInDatabase);
    // Without the trigger the same request can be stored, so the retry below differs from the
    // first attempt in nothing but the database.
    execDirect("DROP TRIGGER REFUSE_USER");
    finishTurn();
    // The lookup goes through the engine, so a user left in its memory after the failed insert
    // would show up here.
    EXPECT_TRUE(engine()->userEngine()->userByUserName(QStringLiteral("carol")).isNull());
    EXPECT_EQ(registration(QStringLiteral("carol"), QStringLiteral("pw")), UserSelfRegistrationError::NoError);
    finishTurn();
    // Asked once more after the turn has finished, so a success that was reported but later undone
    // would be noticed.
    EXPECT_FALSE(engine()->userEngine()->userByUserName(QStringLiteral("carol")).isNull());
}

TEST_F(UserSelfRegistrationTest, WithVerificationOnlyTheRightCodeRegistersAndItsAddressIsKept)
{
    setOptions(true, true);
    // No code has been created for Dave yet, so whatever he sends must fail.
    EXPECT_EQ(registration(QStringLiteral("dave"), QStringLiteral("pw"), QStringLiteral("dave@x.test"), QStringLiteral("0000")),
              UserSelfRegistrationError::EmailAddressVerificationFailed);
    const auto code = m_pool->createVerificationData(QStringLiteral("dave"), QStringLiteral("dave@x.test"));
    // The code is genuine but was issued for another address. The refusal does not use it up,
    // since the same code succeeds further down.
    EXPECT_EQ(registration(QStringLiteral("dave"), QStringLiteral("pw"), QStringLiteral("eve@x.test"), code.m_verificationCode),
              UserSelfRegistrationError::EmailAddressVerificationFailed);
    // A taken name is refused before the code counts.
    const auto annsCode = m_pool->createVerificationData(QStringLiteral("ann"), QStringLiteral("ann@x.test"));
    // The code is valid for this name and address, so the name error shows which check runs first.
    // Creating it left Dave's code alone, because neither the name nor the address is shared.
    EXPECT_EQ(registration(QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("ann@x.test"), annsCode.m_verificationCode),
              UserSelfRegistrationError::InvalidUserName);

    EXPECT_EQ(registration(QStringLiteral("dave"), QStringLiteral("pw"), QStringLiteral("dave@x.test"), code.m_verificationCode),
              UserSelfRegistrationError::NoError);
    // In contrast to registration without verification, the address has been proved here and is
    // stored with the account.
    EXPECT_EQ(engine()->userEngine()->userByUserName(QStringLiteral("dave")).properties().emailAddress(),
              QStringLiteral("dave@x.test"));
}

} // namespace
