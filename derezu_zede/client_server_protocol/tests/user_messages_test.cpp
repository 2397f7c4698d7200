// The user account messages: creating accounts and changing name, password, profile, role and status.
#include "create_user_request.h"
#include "create_user_response.h"
#include "force_user_to_change_its_password_request.h"
#include "force_user_to_change_its_password_response.h"
#include "log_capture.h"
#include "message_test_support.h"
#include "set_user_admin_role_request.h"
#include "set_user_name_request.h"
#include "set_user_name_response.h"
#include "set_user_password_request.h"
#include "set_user_password_response.h"
#include "set_user_profile_fields_request.h"
#include "set_user_status_request.h"
#include "user_serializer.h"

#include <gtest/gtest.h>

#include <limits>

using namespace client_server_protocol;
using namespace message_test_support;
using client_server_protocol_impl::UserSerializer;

namespace {

const QString kUserPassword = QStringLiteral("S3cr\u00e9t-pw");
const QString kNewPassword = QStringLiteral("n3w-S3cret-\u4e2d");

UserProperties fullProfile()
{
    UserProperties properties;
    properties.setTitle(QStringLiteral("Dr."));
    properties.setFirstName(QStringLiteral("Ann"));
    properties.setLastName(QStringLiteral("M\u00fcller"));
    properties.setNickname(QStringLiteral("annie"));
    properties.setDateOfBirth(QDate(1990, 2, 28));
    properties.setJobTitle(QStringLiteral("Engineer"));
    properties.setPhoneNumbers({QStringLiteral("+49 30 1234"), QStringLiteral("+49 171 5678")});
    properties.setEmailAddress(QStringLiteral("ann@example.org"));
    properties.setPostalAddresses({QStringLiteral("Hauptstr. 1, Berlin")});
    properties.setPersonalGlobalPermissions(GlobalPermissions::allDenied());
    properties.setIsUserForcedToChangeItsPassword(true);
    properties.setIsUserFromDirectoryServer(true);
    return properties;
}

// The password hash never travels, so the users of these tests have none.
User storedUser()
{
    return User(kMaxId, QStringLiteral("ann"), QString(), UserStatus(UserStatus::DeletionInProgress), true,
                fullProfile(), 1700000000000, 1700000000500);
}

TEST(UserMessagesTest, RoundTrip)
{
    const ResponseError denied(QStringLiteral("Permission denied."));
    for (const quint32 requestId : {0u, 1u, kMaxRequestId}) {
        for (const UserProperties &profile : {UserProperties(), fullProfile()}) {
            expectRoundTrip(CreateUserRequest(requestId, QStringLiteral("ann"), kUserPassword, profile));
            expectRoundTrip(CreateUserRequest(requestId, QString(), QString(), profile));
            expectRoundTrip(SetUserProfileFieldsRequest(requestId, kMaxId, profile));
        }
        for (const qint64 userId : {qint64(0), kMinId, kMaxId}) {
            expectRoundTrip(SetUserNameRequest(requestId, userId, QStringLiteral("b\u00e9a")));
            expectRoundTrip(SetUserPasswordRequest(requestId, userId, kUserPassword, kNewPassword));
            expectRoundTrip(ForceUserToChangeItsPasswordRequest(requestId, userId));
            for (const bool isAdmin : {false, true})
                expectRoundTrip(SetUserAdminRoleRequest(requestId, userId, isAdmin));
            for (const UserStatus &status : UserStatus::allValues())
                expectRoundTrip(SetUserStatusRequest(requestId, userId, status));
        }
        for (const ResponseError &error : {ResponseError(), denied}) {
            for (const User &user : {storedUser(), User()})
                expectRoundTrip(CreateUserResponse(requestId, error, user));
            expectRoundTrip(SetUserNameResponse(requestId, error, kMinId));
            expectRoundTrip(SetUserPasswordResponse(requestId, error, kMaxId));
            expectRoundTrip(
                ForceUserToChangeItsPasswordResponse(requestId, error, 7, error.errorCode() ? QString() : kUserPassword));
            expectRoundTrip(SetUserProfileFieldsResponse(requestId, error));
            expectRoundTrip(SetUserAdminRoleResponse(requestId, error));
            expectRoundTrip(SetUserStatusResponse(requestId, error));
        }
    }
}

TEST(UserMessagesTest, MalformedListsAreRefused)
{
    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}), makeArgs(I32{1}, "ann"), makeArgs(I32{1}, "ann", I64{1}),
                                makeArgs(I64{1}, "ann", "pw")})
        expectRefused<CreateUserRequest>(args);
    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}, I64{2}), makeArgs(I32{1}, I64{2}, QByteArray("ann")),
                                makeArgs(I32{1}, I32{2}, "ann")})
        expectRefused<SetUserNameRequest>(args);
    for (const ArgList &args :
         {makeArgs(I32{1}, I64{2}), makeArgs(I32{1}, I64{2}, "old"), makeArgs(I32{1}, I64{2}, "old", I64{3})})
        expectRefused<SetUserPasswordRequest>(args);
    // Unlike the profile of a new account, the profile of this request is required.
    for (const ArgList &args : {makeArgs(I32{1}), makeArgs(I32{1}, I64{2}), makeArgs(I32{1}, I64{2}, "profile")})
        expectRefused<SetUserProfileFieldsRequest>(args);
    for (const ArgList &args : {makeArgs(I32{1}, I64{2}), makeArgs(I32{1}, I64{2}, I8{1}), makeArgs(I32{1}, true)})
        expectRefused<SetUserAdminRoleRequest>(args);
    for (const ArgList &args :
         {makeArgs(I32{1}, I64{2}), makeArgs(I32{1}, I64{2}, I16{1}), makeArgs(I32{1}, I64{2}, true)})
        expectRefused<SetUserStatusRequest>(args);
    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}), makeArgs(I32{1}, "2")})
        expectRefused<ForceUserToChangeItsPasswordRequest>(args);

    for (const ArgList &args : {makeArgs(), makeArgs(I32{1}, QByteArray()), makeArgs(I32{1}, QByteArray(), "ann"),
                                makeArgs(I32{1}, "error", QByteArray())})
        expectRefused<CreateUserResponse>(args);
    for (const ArgList &args : {makeArgs(I32{1}, QByteArray()), makeArgs(I32{1}, QByteArray(), I32{2})}) {
        expectRefused<SetUserNameResponse>(args);
        expectRefused<SetUserPasswordResponse>(args);
    }
    for (const ArgList &args :
         {makeArgs(I32{1}, QByteArray(), I64{2}), makeArgs(I32{1}, QByteArray(), I64{2}, QByteArray()),
          makeArgs(I32{1}, QByteArray(), "pw", I64{2})})
        expectRefused<ForceUserToChangeItsPasswordResponse>(args);
    for (const ArgList &args :
         {makeArgs(), makeArgs(I32{1}), makeArgs(I32{1}, "error"), makeArgs(I64{1}, QByteArray())}) {
        expectRefused<SetUserProfileFieldsResponse>(args);
        expectRefused<SetUserAdminRoleResponse>(args);
        expectRefused<SetUserStatusResponse>(args);
    }
}

// A status number outside the table refuses the request: it must not turn into Suspended (or any other status)
// and be applied to the account.
TEST(UserMessagesTest, UnknownStatusNumberIsRefused)
{
    for (const qint8 number : {qint8(3), qint8(7), qint8(-1), qint8(127)})
        expectRefused<SetUserStatusRequest>(makeArgs(I32{1}, I64{2}, I8{number}));
    const auto request = expectDecoded<SetUserStatusRequest>(makeArgs(I32{1}, I64{2}, I8{2}, "extra"));
    EXPECT_EQ(request.userStatus(), UserStatus(UserStatus::DeletionInProgress));
    EXPECT_EQ(request.userId(), 2);
}

TEST(UserMessagesTest, ProfileOfNewAccountIsOptional)
{
    LogCapture log;
    const QByteArray defaultProfile = UserProperties().toByteArray();
    // Left out, or something else in its place: the default profile, written back as its bytes.
    for (const ArgList &args : {makeArgs(I32{-1}, "ann", "pw"), makeArgs(I32{-1}, "ann", "pw", "profile"),
                                makeArgs(I32{-1}, "ann", "pw", I64{5})}) {
        SCOPED_TRACE(args.toString().toStdString());
        const auto request = expectDecoded<CreateUserRequest>(args);
        EXPECT_EQ(request.requestId(), kMaxRequestId);
        EXPECT_EQ(request.userName(), QStringLiteral("ann"));
        EXPECT_EQ(request.password(), QStringLiteral("pw"));
        EXPECT_EQ(request.userProperties(), UserProperties());
        EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{-1}, "ann", "pw", defaultProfile).toByteArray());
    }
    // Bytes that are no profile give the default profile in both requests that carry one.
    const QByteArray noProfile("\x1a\xff\xff", 3);
    EXPECT_EQ(expectDecoded<CreateUserRequest>(makeArgs(I32{1}, "ann", "pw", noProfile)).userProperties(),
              UserProperties());
    EXPECT_EQ(expectDecoded<SetUserProfileFieldsRequest>(makeArgs(I32{1}, I64{2}, noProfile)).userProfileFields(),
              UserProperties());
    EXPECT_EQ(expectDecoded<CreateUserRequest>(makeArgs(I32{1}, "ann", "pw", fullProfile().toByteArray(), I8{0}))
                  .userProperties(),
              fullProfile());
    EXPECT_EQ(log.criticalCount(), 0) << log.text().toStdString();
}

TEST(UserMessagesTest, CreatedUserBytes)
{
    {
        LogCapture log;
        const auto response = expectDecoded<CreateUserResponse>(makeArgs(I32{4}, QByteArray(), QByteArray()));
        EXPECT_TRUE(response.createdUser().isNull());
        EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
    }
    const ResponseError failed(QStringLiteral("Cannot create user"));
    EXPECT_EQ(CreateUserResponse(4, failed, User()).toArgs().toByteArray(),
              makeArgs(I32{4}, failed.toByteArray(), QByteArray()).toByteArray());
    const auto response =
        expectDecoded<CreateUserResponse>(makeArgs(I32{4}, QByteArray(), UserSerializer::toByteArray(storedUser())));
    EXPECT_EQ(response.createdUser().userId(), kMaxId);
    EXPECT_EQ(response.createdUser().properties(), fullProfile());

    for (const QByteArray &user : {makeArgs(I64{1}, "ann").toByteArray(), QByteArray("\x1a\xff\xff", 3)})
        expectRefusedBySerializer<CreateUserResponse>(makeArgs(I32{4}, QByteArray(), user));
}

TEST(UserMessagesTest, ResponsesCarryTheUserIdAlsoOnError)
{
    const ResponseError error(QStringLiteral("Provided current password and real current password do not match."));
    const auto password = expectDecoded<SetUserPasswordResponse>(SetUserPasswordResponse(8, error, 42).toArgs());
    EXPECT_EQ(password.userId(), 42);
    EXPECT_EQ(password.error(), error);
    const auto name = expectDecoded<SetUserNameResponse>(makeArgs(I32{8}, error.toByteArray(), I64{43}));
    EXPECT_EQ(name.userId(), 43);
    EXPECT_EQ(name.error(), error);
    const auto force = expectDecoded<ForceUserToChangeItsPasswordResponse>(
        makeArgs(I32{8}, QByteArray(), I64{44}, "0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(force.userId(), 44);
    EXPECT_EQ(force.newTemporaryPassword(), QStringLiteral("0123456789abcdef0123456789abcdef"));
}

TEST(UserMessagesTest, DebugTexts)
{
    const QString profile = fullProfile().toString();
    const QString ok = QStringLiteral("m_error=ResponseError[m_errorCode=0, m_errorText=]");
    // The requests print no request id; passwords print by their length.
    EXPECT_EQ(CreateUserRequest(1, QStringLiteral("ann"), QStringLiteral("abc"), fullProfile()).toString(),
              QStringLiteral("CreateUserRequest[m_userName=ann, m_password.length()=3, m_userProperties=") + profile
                  + QStringLiteral("]"));
    EXPECT_EQ(SetUserPasswordRequest(1, 5, QStringLiteral("abc"), QStringLiteral("abcdefgh")).toString(),
              QStringLiteral("SetUserPasswordRequest[m_userId=5, m_currentPassword.length()=3, "
                             "m_newPassword.length()=8]"));
    EXPECT_EQ(SetUserNameRequest(1, 5, QStringLiteral("bea")).toString(),
              QStringLiteral("SetUserNameRequest[m_userId=5, m_userName=bea]"));
    EXPECT_EQ(SetUserProfileFieldsRequest(1, 5, fullProfile()).toString(),
              QStringLiteral("SetUserProfileFieldsRequest[m_userId=5, m_userProfileFields=") + profile
                  + QStringLiteral("]"));
    EXPECT_EQ(SetUserAdminRoleRequest(1, 5, true).toString(),
              QStringLiteral("SetUserAdminRoleRequest[m_userId=5, m_isAdmin=true]"));
    EXPECT_EQ(SetUserStatusRequest(1, 5, UserStatus(UserStatus::DeletionInProgress)).toString(),
              QStringLiteral("SetUserStatusRequest[m_userId=5, m_userStatus.name()=DeletionInProgress]"));
    EXPECT_EQ(ForceUserToChangeItsPasswordRequest(1, 5).toString(),
              QStringLiteral("ForceUserToChangeItsPasswordRequest[m_userId=5]"));
    for (const QString &text : {SetUserStatusRequest().toString(), CreateUserRequest().toString(),
                                ForceUserToChangeItsPasswordRequest().toString()})
        EXPECT_TRUE(text.endsWith(QStringLiteral("[Null]"))) << text.toStdString();

    EXPECT_EQ(CreateUserResponse(2, ResponseError(), storedUser()).toString(),
              QStringLiteral("CreateUserResponse[m_requestId=2, ") + ok + QStringLiteral(", m_createdUser=")
                  + storedUser().toString() + QStringLiteral("]"));
    EXPECT_EQ(CreateUserResponse().toString(), QStringLiteral("CreateUserResponse[Null, m_createdUser=User[Null]]"));
    EXPECT_EQ(SetUserNameResponse(7, ResponseError(QStringLiteral("Taken.")), 5).toString(),
              QStringLiteral("SetUserNameResponse[m_requestId=7, "
                             "m_error=ResponseError[m_errorCode=1, m_errorText=Taken.], m_userId=5]"));
    EXPECT_EQ(SetUserPasswordResponse().toString(), QStringLiteral("SetUserPasswordResponse[Null, m_userId=0]"));
    EXPECT_EQ(
        ForceUserToChangeItsPasswordResponse(2, ResponseError(), 5, QStringLiteral("0123456789abcdef")).toString(),
        QStringLiteral("ForceUserToChangeItsPasswordResponse[m_requestId=2, ") + ok
            + QStringLiteral(", m_userId=5, m_newTemporaryPassword.length()=16]"));
    EXPECT_EQ(SetUserStatusResponse(2, ResponseError()).toString(),
              QStringLiteral("SetUserStatusResponse[m_requestId=2, ") + ok + QStringLiteral("]"));
    EXPECT_EQ(SetUserAdminRoleResponse().toString(), QStringLiteral("SetUserAdminRoleResponse[Null]"));
}

TEST(UserMessagesTest, PasswordsNeverPrinted)
{
    for (const QString &text : {CreateUserRequest(1, QStringLiteral("ann"), kUserPassword, UserProperties()).toString(),
                                SetUserPasswordRequest(1, 2, kUserPassword, kNewPassword).toString(),
                                ForceUserToChangeItsPasswordResponse(1, ResponseError(), 2, kNewPassword).toString()}) {
        EXPECT_FALSE(text.contains(kUserPassword)) << text.toStdString();
        EXPECT_FALSE(text.contains(kNewPassword)) << text.toStdString();
    }
}

// The error-response factory covers the profile, role and status requests; the others answer by their handlers.
TEST(UserMessagesTest, ErrorResponses)
{
    const ResponseError error(QStringLiteral("Not logged in."));
    const auto profile = Response::createErrorResponse(SetUserProfileFieldsRequest(3, 4, fullProfile()), error);
    const auto role = Response::createErrorResponse(SetUserAdminRoleRequest(3, 4, true), error);
    const auto status =
        Response::createErrorResponse(SetUserStatusRequest(3, 4, UserStatus(UserStatus::Active)), error);
    ASSERT_TRUE(profile && role && status);
    EXPECT_EQ(profile->toArgs().toByteArray(), SetUserProfileFieldsResponse(3, error).toArgs().toByteArray());
    EXPECT_EQ(role->toString(), SetUserAdminRoleResponse(3, error).toString());
    EXPECT_EQ(status->toString(), SetUserStatusResponse(3, error).toString());
    EXPECT_FALSE(Response::createErrorResponse(CreateUserRequest(3, QString(), QString(), UserProperties()), error));
    EXPECT_FALSE(Response::createErrorResponse(SetUserNameRequest(3, 4, QString()), error));
    EXPECT_FALSE(Response::createErrorResponse(SetUserPasswordRequest(3, 4, QString(), QString()), error));
    EXPECT_FALSE(Response::createErrorResponse(ForceUserToChangeItsPasswordRequest(3, 4), error));
}

} // namespace
