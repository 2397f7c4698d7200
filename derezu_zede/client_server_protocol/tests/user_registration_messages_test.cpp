#include "check_email_address_verification_code_request.h"
#include "check_email_address_verification_code_response.h"
#include "is_user_name_available_request.h"
#include "is_user_name_available_response.h"
#include "log_capture.h"
#include "message_test_support.h"
#include "send_email_address_verification_code_request.h"
#include "send_email_address_verification_code_response.h"
#include "user_self_registration_request.h"
#include "user_self_registration_requirements_request.h"
#include "user_self_registration_requirements_response.h"
#include "user_self_registration_response.h"

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

const QString kName = QStringLiteral("ann \u00e9\u4e2d");
const QString kAddress = QStringLiteral("ann@example.org");

TEST(UserRegistrationMessagesTest, RoundTrip)
{
    expectRoundTrip(UserSelfRegistrationRequirementsRequest(4294967295u));
    expectRoundTrip(UserSelfRegistrationRequirementsRequest(0));
    for (const bool enabled : {false, true}) {
        for (const bool verification : {false, true})
            expectRoundTrip(UserSelfRegistrationRequirementsResponse(4294967295u, enabled, verification));
    }
    expectRoundTrip(IsUserNameAvailableRequest(1, kName));
    expectRoundTrip(IsUserNameAvailableRequest(4294967295u, QString()));
    expectRoundTrip(IsUserNameAvailableResponse(2, true));
    expectRoundTrip(IsUserNameAvailableResponse(0, false));
    expectRoundTrip(SendEmailAddressVerificationCodeRequest(3, kName, kAddress));
    expectRoundTrip(SendEmailAddressVerificationCodeRequest(4294967295u, QString(), QString()));
    expectRoundTrip(SendEmailAddressVerificationCodeResponse(
        4, SendEmailAddressVerificationCodeError::EmailSendingError, QStringLiteral("SmtpClient::ErrorCode: 3")));
    expectRoundTrip(SendEmailAddressVerificationCodeResponse(
        4294967295u, SendEmailAddressVerificationCodeError::UnspecifiedError, QString()));
    expectRoundTrip(
        SendEmailAddressVerificationCodeResponse(4, SendEmailAddressVerificationCodeError::NoError, QString()));
    expectRoundTrip(CheckEmailAddressVerificationCodeRequest(5, kName, kAddress, QStringLiteral("830217")));
    expectRoundTrip(CheckEmailAddressVerificationCodeRequest(4294967295u, QString(), QString(), QString()));
    expectRoundTrip(CheckEmailAddressVerificationCodeResponse(6, true));
    expectRoundTrip(CheckEmailAddressVerificationCodeResponse(4294967295u, false));
    expectRoundTrip(UserSelfRegistrationRequest(7, kName, QStringLiteral("p\u00e4ss w\u00f6rd"), kAddress,
                                                QStringLiteral("830217")));
    expectRoundTrip(UserSelfRegistrationRequest(4294967295u, QString(), QString(), QString(), QString()));
    expectRoundTrip(UserSelfRegistrationResponse(8, UserSelfRegistrationError::CannotCreateUserInDatabase));
    expectRoundTrip(UserSelfRegistrationResponse(4294967295u, UserSelfRegistrationError::UnspecifiedError));
    expectRoundTrip(UserSelfRegistrationResponse(0, UserSelfRegistrationError::NoError));
}

TEST(UserRegistrationMessagesTest, MalformedListsAreRefused)
{
    expectRefused<UserSelfRegistrationRequirementsRequest>(ArgList());
    expectRefused<UserSelfRegistrationRequirementsRequest>(makeArgs(I64{1}));
    expectRefused<UserSelfRegistrationRequirementsResponse>(makeArgs(I32{1}, true));
    // No error slot: element 1 is the first flag.
    expectRefused<UserSelfRegistrationRequirementsResponse>(makeArgs(I32{1}, QByteArray(), true, true));
    expectRefused<IsUserNameAvailableRequest>(makeArgs(I32{1}));
    expectRefused<IsUserNameAvailableRequest>(makeArgs(I32{1}, QByteArray("ann")));
    expectRefused<IsUserNameAvailableResponse>(makeArgs(I32{1}, I8{1}));
    expectRefused<SendEmailAddressVerificationCodeRequest>(makeArgs(I32{1}, "ann"));
    expectRefused<SendEmailAddressVerificationCodeResponse>(makeArgs(I32{1}, I8{0}));
    expectRefused<SendEmailAddressVerificationCodeResponse>(makeArgs(I32{1}, I32{0}, ""));
    // Numbers outside the error table are refused rather than read as UnspecifiedError.
    expectRefused<SendEmailAddressVerificationCodeResponse>(makeArgs(I32{1}, I8{9}, ""));
    expectRefused<SendEmailAddressVerificationCodeResponse>(makeArgs(I32{1}, I8{-1}, ""));
    expectRefused<CheckEmailAddressVerificationCodeRequest>(makeArgs(I32{1}, "ann", "ann@example.org"));
    expectRefused<CheckEmailAddressVerificationCodeResponse>(ArgList());
    expectRefused<UserSelfRegistrationRequest>(makeArgs(I32{1}, "ann", "pw", "ann@example.org"));
    expectRefused<UserSelfRegistrationRequest>(makeArgs(I32{1}, "ann", "pw", "ann@example.org", I32{830217}));
    expectRefused<UserSelfRegistrationResponse>(makeArgs(I32{1}, true));
    expectRefused<UserSelfRegistrationResponse>(makeArgs(I32{1}, I8{-3}));
    expectRefused<UserSelfRegistrationResponse>(makeArgs(I32{1}, I8{7}));
}

TEST(UserRegistrationMessagesTest, DecodedValuesAndSurplusElements)
{
    const UserSelfRegistrationRequest registration = expectDecoded<UserSelfRegistrationRequest>(
        makeArgs(I32{-1}, "ann", "pw", "ann@example.org", "830217", I64{99}));
    EXPECT_EQ(registration.requestId(), 4294967295u);
    EXPECT_EQ(registration.userName(), QStringLiteral("ann"));
    EXPECT_EQ(registration.password(), QStringLiteral("pw"));
    EXPECT_EQ(registration.emailAddress(), QStringLiteral("ann@example.org"));
    EXPECT_EQ(registration.verificationCode(), QStringLiteral("830217"));
    // The surplus element is not written again.
    EXPECT_EQ(registration.toArgs().size(), 5);

    const SendEmailAddressVerificationCodeResponse sent =
        expectDecoded<SendEmailAddressVerificationCodeResponse>(makeArgs(I32{2}, I8{8}, "detail"));
    EXPECT_EQ(sent.sendEmailAddressVerificationCodeError(), SendEmailAddressVerificationCodeError::UnspecifiedError);
    EXPECT_EQ(sent.errorString(), QStringLiteral("detail"));
    EXPECT_EQ(sent.error(), ResponseError());

    EXPECT_EQ(expectDecoded<UserSelfRegistrationResponse>(makeArgs(I32{2}, I8{6})).userSelfRegistrationError(),
              UserSelfRegistrationError::UnspecifiedError);

    // The null responses read as refusals.
    EXPECT_FALSE(CheckEmailAddressVerificationCodeResponse().isVerificationCodeValid());
    EXPECT_FALSE(IsUserNameAvailableResponse().isUserNameAvailable());
    EXPECT_EQ(UserSelfRegistrationResponse().userSelfRegistrationError(), UserSelfRegistrationError::NoError);
}

TEST(UserRegistrationMessagesTest, ErrorValuesFromNumbers)
{
    struct Case {
        int number;
        int expected;
        bool logged;
    };
    const Case sendCases[] = {{9, 8, true}, {-1, 8, true}, {8, 8, false}, {6, 6, false}, {0, 0, false}};
    for (const Case &c : sendCases) {
        LogCapture log;
        EXPECT_EQ(SendEmailAddressVerificationCodeError::fromInt(c.number).toInt(), c.expected) << c.number;
        EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Unhandled case:")), c.logged ? 1 : 0) << c.number;
        EXPECT_EQ(log.size(), c.logged ? 1 : 0);
    }
    const Case registrationCases[] = {{7, 6, true}, {-128, 6, true}, {6, 6, false}, {4, 4, false}};
    for (const Case &c : registrationCases) {
        LogCapture log;
        EXPECT_EQ(UserSelfRegistrationError::fromInt(c.number).toInt(), c.expected) << c.number;
        EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Unhandled case:")), c.logged ? 1 : 0) << c.number;
        EXPECT_EQ(log.size(), c.logged ? 1 : 0);
    }
}

TEST(UserRegistrationMessagesTest, WireBytes)
{
    // None of the responses has an error slot; the error values travel as Int8.
    EXPECT_EQ(
        UserSelfRegistrationResponse(4294967295u, UserSelfRegistrationError::InvalidPassword).toArgs().toByteArray(),
        QByteArray::fromHex("06ffffffff 0203"));
    EXPECT_EQ(SendEmailAddressVerificationCodeResponse(1, SendEmailAddressVerificationCodeError::TimedOut, QString())
                  .toArgs()
                  .toByteArray(),
              QByteArray::fromHex("0601000000 0207 1a00000000"));
    EXPECT_EQ(UserSelfRegistrationRequirementsResponse(2, true, false).toArgs().toByteArray(),
              QByteArray::fromHex("0602000000 0101 0100"));
    EXPECT_EQ(IsUserNameAvailableRequest(3, QStringLiteral("a")).toArgs().toByteArray(),
              QByteArray::fromHex("0603000000 1a0100000061"));
}

TEST(UserRegistrationMessagesTest, DebugTexts)
{
    const QString password = QStringLiteral("xQ7");
    const QString code = QStringLiteral("830217");
    const QString registration =
        UserSelfRegistrationRequest(5, QStringLiteral("ann"), password, kAddress, code).toString();
    EXPECT_EQ(registration,
              QStringLiteral("UserSelfRegistrationRequest[requestId()=5, m_userName=ann, "
                             "m_password.length()=3, m_emailAddress=ann@example.org, "
                             "m_verificationCode.length()=6]"));
    EXPECT_FALSE(registration.contains(password));
    EXPECT_FALSE(registration.contains(code));

    struct TextCase {
        QString text;
        QString expected;
    };
    const TextCase cases[] = {
        {CheckEmailAddressVerificationCodeRequest(6, QStringLiteral("ann"), kAddress, code).toString(),
         QStringLiteral("CheckEmailAddressVerificationCodeRequest[requestId()=6, m_userName=ann, "
                        "m_emailAddress=ann@example.org, m_verificationCode.length()=6]")},
        // This request prints no id.
        {IsUserNameAvailableRequest(7, QStringLiteral("ann")).toString(),
         QStringLiteral("IsUserNameAvailableRequest[m_userName=ann]")},
        {SendEmailAddressVerificationCodeRequest(8, QStringLiteral("ann"), kAddress).toString(),
         QStringLiteral("SendEmailAddressVerificationCodeRequest[requestId()=8, m_userName=ann, "
                        "m_emailAddress=ann@example.org]")},
        {SendEmailAddressVerificationCodeResponse(9, SendEmailAddressVerificationCodeError::EmailSendingError,
                                                  QStringLiteral("SmtpClient::ErrorCode: 3"))
             .toString(),
         QStringLiteral("SendEmailAddressVerificationCodeResponse[m_requestId=9, m_error=ResponseError[m_errorCode=0, "
                        "m_errorText=], m_sendEmailAddressVerificationCodeError.name()=EmailSendingError, "
                        "m_errorString=SmtpClient::ErrorCode: 3]")},
        {UserSelfRegistrationRequirementsResponse(10, true, false).toString(),
         QStringLiteral("UserSelfRegistrationRequirementsResponse[m_requestId=10, m_error=ResponseError[m_errorCode=0, "
                        "m_errorText=], m_isUserSelfRegistrationEnabled=true, m_isEmailVerificationRequired=false]")},
        {UserSelfRegistrationResponse(11, UserSelfRegistrationError::EmailAddressVerificationFailed).toString(),
         QStringLiteral("UserSelfRegistrationResponse[m_requestId=11, m_error=ResponseError[m_errorCode=0, "
                        "m_errorText=], m_userSelfRegistrationError.name()=EmailAddressVerificationFailed]")},
        {UserSelfRegistrationRequirementsRequest().toString(),
         QStringLiteral("UserSelfRegistrationRequirementsRequest[Null]")},
        {IsUserNameAvailableRequest().toString(), QStringLiteral("IsUserNameAvailableRequest[Null]")},
        {IsUserNameAvailableResponse().toString(),
         QStringLiteral("IsUserNameAvailableResponse[Null, m_isUserNameAvailable=false]")},
        {CheckEmailAddressVerificationCodeResponse().toString(),
         QStringLiteral("CheckEmailAddressVerificationCodeResponse[Null, m_isVerificationCodeValid=false]")},
        {SendEmailAddressVerificationCodeResponse().toString(),
         QStringLiteral("SendEmailAddressVerificationCodeResponse[Null, "
                        "m_sendEmailAddressVerificationCodeError.name()=NoError, m_errorString=]")},
        {UserSelfRegistrationResponse().toString(),
         QStringLiteral("UserSelfRegistrationResponse[Null, m_userSelfRegistrationError.name()=NoError]")},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(c.text, c.expected);
}

} // namespace
